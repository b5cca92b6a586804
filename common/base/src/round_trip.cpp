#include "common/round_trip.h"

#include <charconv>
#include <cmath>

namespace common {

namespace {

template <class T>
std::string shortest(T value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string roundTripText(double value) { return shortest(value); }
std::string roundTripText(float value) { return shortest(value); }

std::string fixedText(double value, int decimals)
{
    char buf[512];  // the 309 digits of the largest double, a sign, the point and the decimals
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

}  // namespace common
