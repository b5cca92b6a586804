#include "tolvane1/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

namespace tolvane1 {
namespace {

// Folds the full-width forms a Chinese input method produces to ASCII and the
// ideographic space to a plain blank. Returns false for a byte sequence that can
// only be part of an unrecognised character (the caller then reports a mismatch).
bool foldToAscii(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 3 > text.size())
            return false;
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        const auto c2 = static_cast<unsigned char>(text[i + 2]);
        char ascii = 0;
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) {
            ascii = ' ';  // U+3000 ideographic space
        } else if (c == 0xEF && c1 == 0xBC) {
            if (c2 >= 0x90 && c2 <= 0x99)
                ascii = static_cast<char>('0' + (c2 - 0x90));  // U+FF10..U+FF19
            else if (c2 == 0x8E)
                ascii = '.';  // U+FF0E
            else if (c2 == 0x8B)
                ascii = '+';  // U+FF0B
            else if (c2 == 0x8D)
                ascii = '-';  // U+FF0D
            else if (c2 == 0xA5)
                ascii = 'E';  // U+FF25
        } else if (c == 0xEF && c1 == 0xBD && c2 == 0x85) {
            ascii = 'e';  // U+FF45
        }
        if (ascii == 0)
            return false;
        out.push_back(ascii);
        i += 3;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

common::Result<double, FaultKind> readDoubleText(std::string_view text)
{
    constexpr FaultKind mismatch = FaultKind::TypeMismatch;
    std::string s;
    if (!foldToAscii(text, s))
        return mismatch;

    std::size_t i = 0, n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    while (n > i && isBlank(s[n - 1]))
        --n;

    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t numberStart = i;  // from_chars takes no leading '+'

    // Mantissa: digits with at most one point, at least one digit. Track where the
    // first nonzero digit stands relative to the point to tell an overflow from an
    // underflow when the conversion runs out of range.
    long long intDigits = 0, leadingFracZeros = 0;
    bool anyDigit = false, nonzero = false, afterPoint = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (isDigit(c)) {
            anyDigit = true;
            if (c != '0')
                nonzero = true;
            if (!afterPoint) {
                if (nonzero)
                    ++intDigits;
            } else if (!nonzero) {
                ++leadingFracZeros;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return mismatch;

    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        if (i >= n || !isDigit(s[i]))
            return mismatch;
        for (; i < n && isDigit(s[i]); ++i) {
            if (exponent < 1'000'000'000LL)
                exponent = exponent * 10 + (s[i] - '0');
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return mismatch;  // trailing characters: a second point, letters, inner blanks, ...

    if (!nonzero)
        return negative ? -0.0 : 0.0;

    double v = 0.0;
    const char* first = s.data() + numberStart;
    const char* last = s.data() + n;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range means an infinite or a zero result. The decimal exponent of
        // the leading digit tells which: value = 0.d... x 10^magnitude.
        const long long magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
        if (magnitude > 0)
            return FaultKind::Overflow;
        v = 0.0;
    } else if (res.ec != std::errc() || res.ptr != last) {
        return mismatch;  // cannot happen after the grammar check; refuse rather than guess
    }
    return negative ? -v : v;
}

common::Result<double, FaultKind> readSingleText(std::string_view text)
{
    const auto read = readDoubleText(text);
    if (!read)
        return read;
    const float f = static_cast<float>(*read);
    if (std::isinf(f))
        return FaultKind::Overflow;
    return static_cast<double>(f);
}

std::string formatNumber(double value, int decimals)
{
    if (!std::isfinite(value)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", value);
        return buf;
    }
    // The exact decimal expansion of a double has at most 1074 fraction digits, so
    // this shows every digit of the stored value and the rounding below is exact.
    // to_chars, unlike printf, ignores the process locale (the window's toolkit sets
    // it from the environment, and some locales write a decimal comma).
    constexpr int kExactDigits = 1100;
    std::vector<char> buf(std::numeric_limits<double>::max_exponent10 + kExactDigits + 16);
    const auto written =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, kExactDigits);
    std::string digits(buf.data(), written.ptr);
    // Keep the integer digits and n decimals as one digit string; a first dropped
    // digit of 5 or more (an exact half included) rounds the magnitude up.
    const std::size_t point = digits.find('.');
    const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
    const bool roundUp = digits[keep] >= '5';
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, static_cast<std::size_t>(decimals));
    if (roundUp) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i > 0)
            ++kept[i - 1];
        else
            kept.insert(kept.begin(), '1');
    }
    std::string intPart = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    std::string frac = kept.substr(intPart.size());

    const std::size_t firstNonzero = intPart.find_first_not_of('0');
    intPart = firstNonzero == std::string::npos ? std::string() : intPart.substr(firstNonzero);
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();

    std::string out;
    if (value < 0 && !(intPart.empty() && frac.empty()))
        out.push_back('-');
    out += intPart;
    out.push_back('.');
    out += frac;
    return out;
}

}  // namespace tolvane1
