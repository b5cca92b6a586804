/*
 * Checks two number-to-text functions: roundTripText by reading its text back with
 * std::from_chars, and fixedText against printf's %.*f. Both meet chosen values and pseudo-random
 * ones from fixed seeds, so a failure comes again on the next run.
 */
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/round_trip.h"

namespace {

TEST(RoundTripText, ShortestTextReadsBackToTheSameBits)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        double d;
        // Random bits rather than a random range reach every exponent, both signs and subnormal
        // numbers. Infinities and NaNs also turn up and are skipped.
        const auto bits = rng();
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            continue;
        const std::string t = common::roundTripText(d);
        double back = 0;
        std::from_chars(t.data(), t.data() + t.size(), back);
        // Comparing bytes tells -0 from 0, which == would not.
        ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << t;

        const float f = static_cast<float>(d);
        // A finite double can be too large for a float, so the narrowed value needs its own test.
        if (!std::isfinite(f))
            continue;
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

TEST(FixedText, SameTextAsPrintfInTheCLocale)
{
    // printf takes its decimal point from the locale, so the expected texts hold only under "C".
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    auto printed = [](double v, int decimals) {
        // The largest double has 309 digits before the point; with sign, point and three decimals
        // it still fits.
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return std::string(buf);
    };
    // clang-format off
    std::vector<double> values{0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.0625, 476.5, 1e-9, -1e-9,
                               1e22, 1.7976931348623157e308, 4.9e-324,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    // clang-format on
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(coordinate(rng));
    // A small integer over a power of two is exact in binary, so many values lie halfway between
    // two outputs, as 2.5 does at 0 decimals. There the rounding rule for ties decides the text.
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(double(rng() % 4096), -int(rng() % 12)));  // ties
    for (int i = 0; i < 5000; ++i) {
        double d;
        const auto bits = rng();
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    for (double v : values)
        for (int decimals : {0, 2, 3})
            ASSERT_EQ(common::fixedText(v, decimals), printed(v, decimals)) << v << " " << decimals;
}

}  // namespace
