#pragma once
// Number text of the edit fields: reading a field's text as a number and writing a
// result as text. Neither depends on the process locale: the decimal point is '.'.

#include <string>
#include <string_view>

#include "common/result.h"
#include "tolvane1/calculation.h"

namespace tolvane1 {

// Accepted spelling: blanks (space, tab, U+3000), an optional sign, digits with an
// optional point (at least one digit; "5." and ".5" are fine), an optional exponent
// (e/E, optional sign, at least one digit), blanks. Full-width digits, point, plus,
// minus and e/E count as their ASCII twins. Anything else, the empty text included,
// is a type mismatch. The text becomes the nearest double; an infinite one is an
// overflow, a tiny one reads as 0 or as a subnormal. The fault is
// FaultKind::TypeMismatch or FaultKind::Overflow.
common::Result<double, FaultKind> readDoubleText(std::string_view text);

// As readDoubleText, then rounded to the nearest float (the value is that float,
// widened exactly); an infinite float is an overflow.
common::Result<double, FaultKind> readSingleText(std::string_view text);

// The result text of a field: value rounded to `decimals` places (the exact binary
// value, a tie away from zero), integer part in full without grouping and omitted
// when 0, the point always written, trailing zeros dropped, a minus sign only when
// the rounded value is not zero. formatNumber(3, 2) == "3.", formatNumber(-0.25, 2)
// == "-.25", formatNumber(0, 2) == ".".
std::string formatNumber(double value, int decimals);

// The three patterns the result fields use.
inline constexpr int kPattern5 = 5;  // ".#####"
inline constexpr int kPattern3 = 3;  // ".###"
inline constexpr int kPattern2 = 2;  // ".##"

}  // namespace tolvane1
