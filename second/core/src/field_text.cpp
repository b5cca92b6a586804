#include "second/field_text.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace second {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 1 for a stray byte.
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    if (i + len > s.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return len;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

locale_t cLocale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            throw std::runtime_error("no C locale");
        return l;
    }();
    return loc;
}

}  // namespace

std::string_view firstCharacters(std::string_view utf8, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < utf8.size(); ++n)
        pos += sequenceLength(utf8, pos);
    return utf8.substr(0, pos);
}

namespace {

// Where the longest leading decimal number of `text` lies: [begin, end), after
// leading white space; begin == end when there is none.
struct NumberSpan {
    std::size_t begin = 0, end = 0;
};

NumberSpan leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return {start, start};
    // An exponent counts only when at least one digit follows "e", "e+" or "e-".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return {start, i};
}

// The number at `span` of `text`, 0 when there is none.
double numberAt(std::string_view text, NumberSpan span)
{
    if (span.begin == span.end)
        return 0.0;
    // The prefix is a plain decimal number now; strtod_l in the "C" locale
    // rounds it to nearest and gives ±HUGE_VAL (±inf) on overflow.
    const std::string number(text.substr(span.begin, span.end - span.begin));
    return strtod_l(number.c_str(), nullptr, cLocale());
}

}  // namespace

double parseLeadingNumber(std::string_view text) { return numberAt(text, leadingNumber(text)); }

FieldReading readingOf(std::string_view utf8)
{
    // As readField reads it, the span found once.
    const std::string_view read = firstCharacters(utf8, kFieldReadLength);
    const NumberSpan span = leadingNumber(read);
    FieldReading r;
    r.value = numberAt(read, span);
    const bool blank = std::all_of(utf8.begin(), utf8.end(), isAsciiSpace);
    if (blank)
        return r;  // an empty field is no mistyped number
    const bool restBlank = std::all_of(utf8.begin() + static_cast<std::ptrdiff_t>(span.end), utf8.end(), isAsciiSpace);
    r.wholeNumber = span.begin != span.end && restBlank;
    if (!r.wholeNumber && read.size() < utf8.size()) {
        // Read in full, would the text have been one number?
        const NumberSpan whole = leadingNumber(utf8);
        r.cut = whole.begin != whole.end &&
                std::all_of(utf8.begin() + static_cast<std::ptrdiff_t>(whole.end), utf8.end(), isAsciiSpace);
    }
    return r;
}

std::string readingNote(const FieldReading& reading)
{
    if (reading.wholeNumber)
        return "";
    const std::string as = "按 " + writeField(reading.value) + " 计算";
    if (reading.cut)
        return "只读取前 " + std::to_string(kFieldReadLength) + " 个字符：" + as;
    return "文本不全是数字，" + as;
}

double readField(std::string_view utf8) { return parseLeadingNumber(firstCharacters(utf8, kFieldReadLength)); }

std::string writeField(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // std::to_chars with a precision formats as printf's "%.10g" in the "C"
    // locale, whatever locale the process has set.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
    return std::string(buf, res.ptr);
}

}  // namespace second
