#pragma once
// Numbers in exports (CSV, records): the shortest decimal text that reads back to
// the same bits, whatever the process locale. "inf", "-inf" and "nan" for the
// non-finite values. And a fixed number of decimals, as for coordinates in SVG.

#include <string>

namespace common {

std::string roundTripText(double value);
std::string roundTripText(float value);

// `decimals` (0 … 100) digits after a '.', rounded as printf's "%.*f" rounds in the
// C locale and with the same text, whatever the process locale.
std::string fixedText(double value, int decimals);

}  // namespace common
