/*
 * Checks the list of primitives that tubeSheetDrawing computes from a row number, an arrangement
 * and the right edge Rx. The expected order is fixed: the square, then the arc, then the tubes,
 * and comparisons are sensitive to it. Small helpers build the expected primitives from offsets to
 * Rx, so the tables of cases hold only radii and tube positions. Small row numbers are compared
 * call by call, larger ones by count and by chosen elements, and unusable ones must leave the
 * square alone.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "second/schematic.h"

namespace {

using namespace second;
using Kind = DrawPrimitive::Kind;

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};
constexpr int kRx = 726;

// The four numbers after the box are an arc's start and end points and stay zero for other shapes.
// With Rx = 726 the box runs from (476, 0) to (726, 250).
DrawPrimitive square(int Rx = kRx) { return {Kind::Rect, Rx - 250, 0, Rx, 250, 0, 0, 0, 0, kBlack, kWhite}; }
// The centre is the square's top left corner, and the box is that of the full circle, so its top
// lies at -rq. The start straight below the centre and the end to its right leave the quarter
// inside the square. The arc has no fill, unlike the square and the tubes.
DrawPrimitive arc(int rq, int Rx = kRx)
{
    const int c = Rx - 250;
    return {Kind::Arc, c - rq, -rq, c + rq, rq, c, rq, c + rq, 0, kRed, std::nullopt};
}
// A tube at (Rx + dx, y).
DrawPrimitive tube(int dx, int y, int Rx = kRx)
{
    // `dx` is negative for a tube inside the area: -240 puts its 20 px box 10 px right of the
    // square's left edge.
    return {Kind::Ellipse, Rx + dx, y, Rx + dx + 20, y + 20, 0, 0, 0, 0, kRed, kWhite};
}

// The tubes are expected in the order listed, so a case fails when the right tubes come in another
// sequence.
std::vector<DrawPrimitive> picture(int rq, std::initializer_list<std::pair<int, int>> tubes)
{
    std::vector<DrawPrimitive> v{square(), arc(rq)};
    for (const auto& [dx, y] : tubes)
        v.push_back(tube(dx, y));
    return v;
}

// The radii follow 25 z + 15, so z = 4 gives 115, and neighbouring tubes are 25 px apart.
// Staggered rows come in two passes: first y = 10, 60, … starting at -240, then y = 35, 85, …
// starting at -228. The extra tubes come last.
TEST(Schematic, SmallRowNumbersDrawExactlyTheseCalls)
{
    const struct {
        const char* name;
        double z;
        Arrangement arrangement;
        std::vector<DrawPrimitive> expected;
    } cases[] = {
        {"z = 0: square and a quarter circle of radius 15", 0, Arrangement::Aligned, picture(15, {})},
        {"z = 1: one tube", 1, Arrangement::Aligned, picture(40, {{-240, 10}})},
        {"z = 1 staggered: one tube", 1, Arrangement::Staggered, picture(40, {{-240, 10}})},
        {"z = 4 aligned: rows of 4, 3, 2, 1 and one extra tube", 4, Arrangement::Aligned,
         picture(115, {{-240, 10},
                       {-215, 10},
                       {-190, 10},
                       {-165, 10},
                       {-240, 35},
                       {-215, 35},
                       {-190, 35},
                       {-240, 60},
                       {-215, 60},
                       {-240, 85},
                       {-190, 60}})},
        {"z = 4 staggered: rows of 4 and 2, offset rows of 3 and 1, one extra tube", 4, Arrangement::Staggered,
         picture(115, {{-240, 10},
                       {-215, 10},
                       {-190, 10},
                       {-165, 10},
                       {-240, 60},
                       {-215, 60},
                       {-228, 35},
                       {-203, 35},
                       {-178, 35},
                       {-228, 85},
                       {-190, 60}})},
        {"z = 4 without an arrangement: no tubes", 4, Arrangement::None, picture(115, {})},
        {"z = 5 staggered: one extra tube", 5, Arrangement::Staggered,
         picture(140, {{-240, 10},
                       {-215, 10},
                       {-190, 10},
                       {-165, 10},
                       {-140, 10},
                       {-240, 60},
                       {-215, 60},
                       {-190, 60},
                       {-240, 110},
                       {-228, 35},
                       {-203, 35},
                       {-178, 35},
                       {-153, 35},
                       {-228, 85},
                       {-203, 85},
                       {-165, 60}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tubeSheetDrawing(c.z, c.arrangement, kRx), c.expected);
    }
}

TEST(Schematic, ExtraTubesOnlyFromFourToEightRows)
{
    // Triangle z (z + 1) / 2 plus the extra tubes of the table.
    const struct {
        double z;
        Arrangement arrangement;
        std::size_t tubes;
        // Again 25 z + 15: 90 for z = 3 and 240 for z = 9.
        int rq;
    } cases[] = {
        {3, Arrangement::Aligned, 6, 90},         {6, Arrangement::Aligned, 21 + 3, 165},
        {6, Arrangement::Staggered, 21 + 3, 165}, {7, Arrangement::Staggered, 28 + 4, 190},
        {8, Arrangement::Aligned, 36 + 11, 215},  {8, Arrangement::Staggered, 36 + 9, 215},
        {9, Arrangement::Aligned, 45, 240},       {9, Arrangement::Staggered, 45, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z = " << c.z << ", arrangement " << static_cast<int>(c.arrangement));
        const auto d = tubeSheetDrawing(c.z, c.arrangement, kRx);
        // The 2 stands for the square and the arc. For z = 8 aligned that makes 2 + 36 + 11 = 49
        // primitives. Checking the size first also keeps `d[1]` within the list.
        ASSERT_EQ(d.size(), 2 + c.tubes);
        EXPECT_EQ(d[1], arc(c.rq));
    }
    // z = 8 aligned ends with the last extra tube of the table.
    EXPECT_EQ(tubeSheetDrawing(8, Arrangement::Aligned, kRx).back(), tube(-165, 160));
    // Both arrangements end z = 8 with the same tube, although they differ in the number of
    // extras.
    EXPECT_EQ(tubeSheetDrawing(8, Arrangement::Staggered, kRx).back(), tube(-165, 160));
    EXPECT_EQ(tubeSheetDrawing(7, Arrangement::Staggered, kRx).back(), tube(-178, 135));
}

TEST(Schematic, BigRowNumbersStopAtTheClientArea)
{
    // z = 12: the top row would hold 12 tubes, but those from x >= Rx are left out.
    const auto twelve = tubeSheetDrawing(12, Arrangement::Aligned, kRx);
    // Tubes start at index 2, behind the square and the arc.
    EXPECT_EQ(twelve[2], tube(-240, 10));
    EXPECT_EQ(twelve[11], tube(-15, 10));   // tenth tube of the top row, still inside
    EXPECT_EQ(twelve[12], tube(-240, 35));  // the row ends there
    // The rows of 12, 11 and 10 are each cut to 10, the rest keep 9 down to 1. The eleventh tube
    // of a row would start at -240 + 250 = 10 px right of Rx.
    EXPECT_EQ(twelve.size(), 2u + 10 + 10 + 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1);

    // The largest z that still draws the shell (radius 999 990 px): 30 rows
    // (y < 752) of at most 10 tubes.
    for (Arrangement arrangement : {Arrangement::Aligned, Arrangement::Staggered}) {
        // 25 * 39999 + 15 = 999990. The rows start at y = 10 and are 25 px apart, so the thirtieth
        // lies at 735 and the next would be at 760.
        const auto d = tubeSheetDrawing(39999, arrangement, kRx);
        ASSERT_EQ(d.size(), 2u + 300);
        EXPECT_EQ(d[1], arc(999990));
        for (std::size_t i = 2; i < d.size(); ++i) {
            // Only the left and top edges are bounded: the tenth aligned tube starts at Rx - 15
            // and reaches 5 px beyond Rx.
            EXPECT_LT(d[i].left, kRx);
            EXPECT_LT(d[i].top, kClientHeight);
        }
    }
    // A narrow client area moves everything left with Rx.
    EXPECT_EQ(tubeSheetDrawing(1, Arrangement::Aligned, 300),
              (std::vector<DrawPrimitive>{square(300), arc(40, 300), tube(-240, 10, 300)}));
}

// Neither arc nor tubes may appear, whatever the arrangement. Such values have to be judged while
// still doubles, because converting NaN or about 7e149 to int is undefined in C++.
TEST(Schematic, OnlyTheSquareWhenTheRowNumberIsUnusable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The square root of -2 is NaN, so the first case reaches the drawing as NaN too. 40000 gives
    // 25 * 40000 + 15 = 1000015, the first whole row number over the limit.
    const struct {
        const char* name;
        double z;
    } cases[] = {
        {"negative tube count", std::floor(std::sqrt(0.5 * -4.0))},
        {"nan", nan},
        {"infinite tube count", inf},
        {"radius just above 1 000 000 px", 40000},
        {"huge tube count", std::floor(std::sqrt(0.5 * 1e300))},
        {"negative row number", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Arrangement arrangement : {Arrangement::Aligned, Arrangement::Staggered, Arrangement::None})
            EXPECT_EQ(tubeSheetDrawing(c.z, arrangement, kRx), std::vector<DrawPrimitive>{square()});
    }
}

}  // namespace
