#pragma once
// What the core's tests share: the engineer's design case, the rating case on its
// exchanger, the design cases that take the searches to their edges, and the
// comparisons bit for bit and by field text.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "second/calculation.h"
#include "second/outcome.h"

namespace second_tests {

using namespace second;

inline FieldTexts engineersCase()
{
    // Water 80 -> 50 °C in 100 tubes of 3 m, 20000 kg/h of water 20 -> 40 °C
    // in the shell, 5 baffles, steel wall.
    return {{1001, "80"},   {1002, "50"},  {1003, "20000"}, {1004, "20"}, {1005, "40"},
            {1022, "3000"}, {1023, "100"}, {1026, "5"},     {1028, "45"}};
}

// The exchanger of the design case with 25/32 mm tubes and 13333 kg/h of hot water.
inline FieldTexts ratingCase()
{
    return {{1000, "13333"}, {1001, "80"},   {1003, "20000"}, {1004, "20"}, {1020, "25"},
            {1021, "32"},    {1022, "3000"}, {1023, "100"},   {1026, "5"},  {1028, "45"}};
}

// The engineer's case with some texts changed.
inline FieldTexts engineersCaseWith(std::initializer_list<std::pair<const int, std::string>> changes)
{
    FieldTexts f = engineersCase();
    for (const auto& [id, text] : changes)
        f[id] = text;
    return f;
}

struct DesignSearchCase {
    const char* name;
    FieldTexts fields;
    Arrangement arrangement;
};

// Design cases at the edges of the searches' bands and tables.
inline std::vector<DesignSearchCase> designSearchCases()
{
    const auto with = engineersCaseWith;
    return {
        {"engineer's case, aligned", engineersCase(), Arrangement::Aligned},
        {"engineer's case, staggered", engineersCase(), Arrangement::Staggered},
        // Res = 300 up to rounding: do values fall on both sides of a band edge.
        {"Res at the 300 edge", with({{1003, "2173.5"}}), Arrangement::Aligned},
        // Res = 10 up to rounding: below 10 the previous pair's coefficients stay.
        {"Res at the 10 edge", with({{1003, "72.45"}}), Arrangement::Staggered},
        {"Res above 2000000", with({{1003, "1e9"}}), Arrangement::Aligned},
        // Best point at tw = 100, where the wall keeps the 90 °C row.
        {"wall at 100 °C", with({{1001, "99.9"}, {1002, "99"}, {1004, "95"}, {1005, "99"}}), Arrangement::Aligned},
        {"hot mean above 100 °C", with({{1001, "140"}, {1002, "100"}, {1004, "80"}, {1005, "90"}}),
         Arrangement::Aligned},
        {"cold mean below 0 °C", with({{1004, "-10"}, {1005, "5"}}), Arrangement::Staggered},
        {"no arrangement", engineersCase(), Arrangement::None},
    };
}

inline bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The text a click wrote to a field; a failure when it wrote none.
inline std::string text(const Outcome& o, int id)
{
    for (const FieldWrite& w : o.writes)
        if (w.id == id)
            return w.text;
    ADD_FAILURE() << "no write to " << id;
    return {};
}

}  // namespace second_tests
