// How the exchanger designer reads a field's text and writes a number, for marking
// a mistyped field as the dialog does: the first nine characters, the longest leading
// decimal number (no number reads as 0), and the number written back with ten
// significant digits ("%.10g").

const kReadLength = 9;
const isSpace = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\v' || c === '\f' || c === '\r';
const isDigit = (c) => c >= '0' && c <= '9';

// [begin, end) of the leading number after blanks; begin === end when there is none.
function leadingNumber(text) {
  let i = 0;
  while (i < text.length && isSpace(text[i])) ++i;
  const start = i;
  if (i < text.length && (text[i] === '+' || text[i] === '-')) ++i;
  let digits = 0;
  while (i < text.length && isDigit(text[i])) ++i, ++digits;
  if (i < text.length && text[i] === '.') {
    ++i;
    while (i < text.length && isDigit(text[i])) ++i, ++digits;
  }
  if (digits === 0) return [start, start];
  // An exponent counts only when a digit follows "e", "e+" or "e-".
  if (i < text.length && (text[i] === 'e' || text[i] === 'E')) {
    let j = i + 1;
    if (j < text.length && (text[j] === '+' || text[j] === '-')) ++j;
    if (j < text.length && isDigit(text[j])) {
      while (j < text.length && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return [start, i];
}

// { value, wholeNumber }: what a click reads from the text, and whether the text is
// that number alone (blanks around it aside). An empty or blank text reads as 0 unmarked.
export function readingOf(text) {
  const chars = Array.from(text);  // characters, not UTF-16 units
  const read = chars.slice(0, kReadLength).join('');
  const [begin, end] = leadingNumber(read);
  const value = begin === end ? 0 : Number(read.slice(begin, end));
  if (chars.every(isSpace)) return { value, wholeNumber: true };
  const rest = text.slice(end);
  return { value, wholeNumber: begin !== end && Array.from(rest).every(isSpace) };
}

// printf's "%.10g" in the C locale; "inf", "-inf", "nan".
export function writeField(value) {
  if (Number.isNaN(value)) return 'nan';
  if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf';
  if (value === 0) return Object.is(value, -0) ? '-0' : '0';
  const precision = 10;
  const sign = value < 0 ? '-' : '';
  // Decimal digits of |value| exact enough to round once, half to even on a true tie.
  const [mantissa, expText] = Math.abs(value).toExponential(60).split('e');
  const all = mantissa.replace('.', '');
  let exp = Number(expText);
  let digits = all.slice(0, precision).split('').map(Number);
  const rest = all.slice(precision);
  const tie = rest[0] === '5' && /^0*$/.test(rest.slice(1));
  const up = rest[0] > '5' || (rest[0] === '5' && (!tie || digits[precision - 1] % 2 === 1));
  if (up) {
    let k = precision - 1;
    while (k >= 0 && digits[k] === 9) digits[k--] = 0;
    if (k < 0) {
      digits = [1, ...digits.slice(0, precision - 1)];
      ++exp;
    } else {
      ++digits[k];
    }
  }
  let text;
  if (exp < -4 || exp >= precision) {
    let m = digits.join('');
    m = m[0] + (m.length > 1 ? '.' + m.slice(1) : '');
    m = m.includes('.') ? m.replace(/0+$/, '').replace(/\.$/, '') : m;
    const e = Math.abs(exp);
    text = `${m}e${exp < 0 ? '-' : '+'}${e < 10 ? '0' : ''}${e}`;
  } else {
    const s = digits.join('');
    if (exp >= 0) {
      text = s.slice(0, exp + 1) + '.' + s.slice(exp + 1);
    } else {
      text = '0.' + '0'.repeat(-exp - 1) + s;
    }
    text = text.replace(/0+$/, '').replace(/\.$/, '');
  }
  return sign + text;
}
