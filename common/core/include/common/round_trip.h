#pragma once
// Numbers in exports (CSV, records): the shortest decimal text that reads back to
// the same bits, whatever the process locale. "inf", "-inf" and "nan" for the
// non-finite values.

#include <string>

namespace common {

std::string roundTripText(double value);
std::string roundTripText(float value);

}  // namespace common
