/*
 * Formats each value in its own type: widening 0.1f to double first would give
 * 0.10000000149011612.
 */
#include "common/round_trip.h"

#include <charconv>
#include <cmath>

namespace common {

namespace {

template <class T>
std::string shortest(T value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest form of a double needs at most 24 characters, so it fits.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string roundTripText(double value) { return shortest(value); }
std::string roundTripText(float value) { return shortest(value); }

}  // namespace common
