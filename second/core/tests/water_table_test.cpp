/*
 * Checks how a temperature picks one of ten rows of water properties, that the rows hold exact
 * values, and what a failed lookup does. The band runs from 0 up to but not including 100. A
 * lookup outside it returns false and leaves its target alone, so a properties object carries the
 * values of its last successful lookup from call to call.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "second/water_table.h"

namespace {

using namespace second;

TEST(WaterTable, PicksTheRowOfTheTenDegreeBand)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double t;
        int row;  // -1: outside the table
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {9.999999999999998, 0},
        {10.0, 1},
        {std::nextafter(10.0, 0.0), 0},
        {30.0, 3},
        {65.0, 6},
        {89.99, 8},
        {90.0, 9},
        {std::nextafter(100.0, 0.0), 9},
        {100.0, -1},
        {-1e-300, -1},
        {-5.0, -1},
        {135.0, -1},
        {inf, -1},
        {-inf, -1},
        {nan, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        const auto band = WaterTable::band(c.t);
        // The -1 is a mark of this table of cases only; the band itself is an empty optional.
        if (c.row < 0)
            EXPECT_FALSE(band.has_value());
        else
            EXPECT_EQ(band, c.row);
    }
}

TEST(WaterTable, HoldsTheTabulatedValues)
{
    // Viscosities are the tabulated numbers times the factor 10^-6 formed as a power.
    const double micro = std::pow(10.0, -6.0);
    const WaterRow& r2 = WaterTable::row(2);
    // EXPECT_EQ compares doubles exactly, so each expected value has to be formed by the same
    // product as the stored one.
    EXPECT_EQ(r2.lambda, 0.599);
    EXPECT_EQ(r2.nu, 1.006 * micro);
    EXPECT_EQ(r2.mu, 1004.0 * micro);
    EXPECT_EQ(r2.pr, 7.02);
    const WaterRow& r8 = WaterTable::row(8);
    EXPECT_EQ(r8.mu, 335.1 * micro);
    EXPECT_EQ(r8.pr, 2.31);
    EXPECT_EQ(WaterTable::row(0).nu, 1.789 * micro);
    EXPECT_EQ(WaterTable::row(6).nu, 0.478 * micro);
    EXPECT_NE(WaterTable::row(6).nu, 0.478e-6);  // not the same double as the decimal
    EXPECT_EQ(WaterTable::row(9).mu, 314.9 * micro);
}

TEST(WaterTable, LookupsOutsideTheTableKeepTheEarlierValues)
{
    const WaterRow& r9 = WaterTable::row(9);
    const WaterRow& r3 = WaterTable::row(3);

    // Hot stream: the first lookup out of range leaves the zeroed start values.
    HotProperties hot;
    EXPECT_FALSE(lookupHot(120.0, hot));
    EXPECT_EQ(hot, HotProperties{});
    EXPECT_TRUE(lookupHot(95.0, hot));
    EXPECT_EQ(hot, (HotProperties{r9.lambda, r9.nu, r9.mu, r9.pr}));
    EXPECT_FALSE(lookupHot(100.0, hot));  // keeps the 90 °C row
    EXPECT_EQ(hot, (HotProperties{r9.lambda, r9.nu, r9.mu, r9.pr}));

    ColdProperties cold;
    // 35 picks row 3. The two refused lookups that follow, one below zero and one NaN, must leave
    // it in place.
    EXPECT_TRUE(lookupCold(35.0, cold));
    EXPECT_FALSE(lookupCold(-2.5, cold));
    EXPECT_FALSE(lookupCold(std::numeric_limits<double>::quiet_NaN(), cold));
    EXPECT_EQ(cold, (ColdProperties{r3.lambda, r3.nu, r3.pr}));

    // Wall: the march 20 … 100 °C ends with the 90 °C row at 100 °C.
    WallProperties wall;
    for (int tw = 20; tw <= 100; ++tw)
        lookupWall(tw, wall);
    // The steps 90 to 99 set row 9, and the lookup at 100 fails and keeps it.
    EXPECT_EQ(wall, (WallProperties{r9.mu, r9.pr}));
    // A kept value isn't final: the next lookup in range replaces it, even with a lower row.
    lookupWall(35.0, wall);
    EXPECT_EQ(wall, (WallProperties{r3.mu, r3.pr}));
}

}  // namespace
