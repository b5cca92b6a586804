/*
 * Checks number formatting by parsing the text back and comparing bits, over many random values
 * and a few fixed ones. The generator's seed is fixed, so a failure repeats.
 */
#include "common/round_trip.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(RoundTripText, ShortestTextReadsBackToTheSameBits)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        double d;
        const auto bits = rng();
        // Random bits reach very small and very large exponents, which random values from a plain
        // range would hardly touch.
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        const std::string t = common::roundTripText(d);
        double back = 0;
        std::from_chars(t.data(), t.data() + t.size(), back);
        // Compares bytes because == takes -0.0 and 0.0 as equal and would miss a lost sign.
        ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << t;

        const float f = static_cast<float>(d);
        // Many doubles lie outside the range of float and are skipped here.
        if (!std::isfinite(f)) continue;
        const std::string tf = common::roundTripText(f);
        float fb = 0;
        std::from_chars(tf.data(), tf.data() + tf.size(), fb);
        ASSERT_EQ(std::memcmp(&fb, &f, sizeof f), 0) << tf;
    }
}

TEST(RoundTripText, PlainCasesAndNonFiniteValues)
{
    EXPECT_EQ(common::roundTripText(0.1), "0.1");
    EXPECT_EQ(common::roundTripText(0.1f), "0.1");  // not 0.100000001490116
    EXPECT_EQ(common::roundTripText(-0.0), "-0");
    EXPECT_EQ(common::roundTripText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(common::roundTripText(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(common::roundTripText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
