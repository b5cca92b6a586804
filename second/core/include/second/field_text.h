#pragma once
// Text of an edit field to a number and back.
//
// Reading keeps the first nine characters of the field and converts the
// longest leading decimal number, as the C library's atof does in the "C"
// locale (no inf, nan or hexadecimal forms; no number reads as 0; a number
// too large for a double reads as ±inf). Writing gives C's "%.10g" form with
// '.' as the decimal point whatever the process locale, "inf", "-inf" and
// "nan".

#include <cstddef>
#include <string>
#include <string_view>

namespace second {

// Characters of a field that the calculation looks at.
inline constexpr std::size_t kFieldReadLength = 9;

// The first `count` Unicode characters of UTF-8 text (a byte that does not
// start or continue a valid sequence counts as one character).
std::string_view firstCharacters(std::string_view utf8, std::size_t count);

// atof on the whole text, independent of the process locale.
double parseLeadingNumber(std::string_view text);

// A field's value: parseLeadingNumber(firstCharacters(text, 9)).
double readField(std::string_view utf8);

// "%.10g" in the "C" locale; "inf", "-inf", "nan".
std::string writeField(double value);

// How a field's text was read: its value, and whether the text is wholly that
// number (blanks around it aside). A text that is not, such as "9o", "９０" or a
// ten-character number, is read all the same; the dialog marks it and the record
// lists it with what was read. An empty text reads as 0 and is not marked.
// `cut` tells the ten-character number from the others: the whole text is a
// number, but only its first nine characters were read.
struct FieldReading {
    double value = 0.0;
    bool wholeNumber = true;
    bool cut = false;
};
FieldReading readingOf(std::string_view utf8);

// What the dialog's tooltip and the record say of a marked text: "只读取前 9 个字符：
// 按 X 计算" for a cut number, "文本不全是数字，按 X 计算" for any other; "" for a
// text read whole.
std::string readingNote(const FieldReading& reading);

}  // namespace second
