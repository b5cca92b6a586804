#include <gtest/gtest.h>

#include "tolvane1/air_table.h"
#include "tolvane1/materials.h"

namespace tolvane1 {
namespace {

struct AirCase {
    float t;
    int bracket;
    double rho, cp, lambda, nu, Pr;
};

// Reference values: the table rows themselves, or a hand interpolation between the two
// rows of the bracket (150 °C: halfway between 160 and 140 °C; -5 °C: halfway between 0
// and -10 °C; 1300 °C: the 1100..1200 °C line one step further). Each field is a float,
// compared within a few float steps of the decimal figure.
const AirCase kAirCases[] = {
    {1200.0f, 0, 0.239, 1.210, 0.0915, 2.337e-4, 0.724},
    {1100.0f, 0, 0.257, 1.197, 0.0850, 1.993e-4, 0.722},
    {1000.0f, 1, 0.277, 1.185, 0.0807, 1.771e-4, 0.719},
    {900.0f, 2, 0.301, 1.172, 0.0763, 1.551e-4, 0.717},
    {150.0f, 14, 0.8345, 1.015, 0.03565, 2.8945e-5, 0.683},
    {100.0f, 16, 0.946, 1.009, 0.0321, 2.313e-5, 0.688},
    {30.0f, 23, 1.165, 1.005, 0.0267, 1.6e-5, 0.701},
    {25.0f, 24, 1.185, 1.005, 0.0263, 1.553e-5, 0.702},
    {-5.0f, 27, 1.3175, 1.007, 0.0240, 1.2855e-5, 0.7095},
    {-50.0f, 31, 1.584, 1.013, 0.0204, 9.23e-6, 0.728},
    {1300.0f, 0, 0.221, 1.223, 0.098, 2.681e-4, 0.726},
    // Below -50 °C the lowest bracket runs on: -60 °C is one more 10 K step.
    {-60.0f, 31, 1.653, 1.013, 0.0196, 8.42e-6, 0.728},
};

TEST(AirPropertyTable, BracketsAndInterpolatedValues)
{
    for (const AirCase& c : kAirCases) {
        SCOPED_TRACE(testing::Message() << c.t << " °C");
        EXPECT_EQ(findAirBracket(c.t), c.bracket);
        const AirProperties p = lookupAirProperties(c.t);
        EXPECT_NEAR(p.rho, c.rho, 1e-6);
        EXPECT_NEAR(p.cp, c.cp, 1e-6);
        EXPECT_NEAR(p.lambda, c.lambda, 1e-7);
        EXPECT_NEAR(p.nu, c.nu, 1e-10);
        EXPECT_NEAR(p.Pr, c.Pr, 1e-6);
    }
}

TEST(AirPropertyTable, TableTemperaturesFallIntoTheBracketBelow)
{
    // Every table temperature from 1000 °C down is the lower end of its bracket and
    // reproduces its row exactly (as the row rounded to single precision).
    for (int row = 2; row < kAirTableRows; ++row) {
        const AirTableRow& r = AirPropertyTable[static_cast<std::size_t>(row)];
        SCOPED_TRACE(r.T);
        EXPECT_EQ(findAirBracket(static_cast<float>(r.T)), row - 1);
        const AirProperties p = lookupAirProperties(static_cast<float>(r.T));
        EXPECT_EQ(p.rho, static_cast<float>(r.rho));
        EXPECT_EQ(p.cp, static_cast<float>(r.cp));
        EXPECT_EQ(p.Pr, static_cast<float>(r.Pr));
        EXPECT_EQ(p.lambda, static_cast<float>(0.01 * r.lambda));
        EXPECT_EQ(p.nu, static_cast<float>(r.nu / 1e6));
    }
    EXPECT_EQ(findAirBracket(1099.99f), 1);
    EXPECT_EQ(findAirBracket(999.9f), 2);
    EXPECT_EQ(findAirBracket(-1e30f), 31);
    EXPECT_EQ(findAirBracket(1e30f), 0);
}

TEST(Materials, OuterCodeComparesTheWholeText)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"保温材料石棉(700)", 1},  {"保温材料石棉(580)", 2},  {"保温材料石棉(470)", 3},   {"", 3},
        {"保温材料石棉(580) ", 3}, {" 保温材料石棉(580)", 3}, {"保温材料石棉（580）", 3},  // full-width parentheses
        {"保温材料石棉(58", 3},    {"asbestos", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(outerMaterialCode(c.text), c.code);
    }
}

TEST(Materials, LawsAtTheirReferencePoints)
{
    EXPECT_DOUBLE_EQ(silicateLowBranch(100), 0.062);
    EXPECT_DOUBLE_EQ(silicateLowBranch(0), 0.042);
    EXPECT_DOUBLE_EQ(silicateLowBranch(400), 0.122);
    EXPECT_DOUBLE_EQ(silicateHighBranch(400), 0.122);
    EXPECT_DOUBLE_EQ(silicateHighBranch(500), 0.158);
    EXPECT_DOUBLE_EQ(asbestosConductivity(1, 100), 0.2445);
    EXPECT_DOUBLE_EQ(asbestosConductivity(2, 100), 0.2029375);
    EXPECT_DOUBLE_EQ(asbestosConductivity(3, 100), 0.161);
    EXPECT_DOUBLE_EQ(asbestosConductivity(1, 0), 0.2325);
    EXPECT_DOUBLE_EQ(asbestosConductivity(2, 0), 0.1965);
    EXPECT_DOUBLE_EQ(asbestosConductivity(3, 0), 0.154);
    EXPECT_EQ(outerTolerance(2), 0.5);
    EXPECT_EQ(outerTolerance(1), 1.0);
    EXPECT_EQ(outerTolerance(3), 1.0);
}

TEST(Materials, SilicateBranchFollowsTheSelectorNotTheMean)
{
    // A selector of exactly 400 is low, even when the mean it came from lies above.
    const double tm = 400.00001;
    ASSERT_EQ(static_cast<float>(tm), 400.0f);
    EXPECT_EQ(silicateConductivity(tm, static_cast<float>(tm)), silicateLowBranch(tm));
    EXPECT_NE(silicateLowBranch(tm), silicateHighBranch(tm));
    EXPECT_EQ(silicateConductivity(500, 400.0f), silicateLowBranch(500));
    EXPECT_EQ(silicateConductivity(500, 400.00003f), silicateHighBranch(500));
    // The law takes the unrounded mean.
    EXPECT_EQ(silicateConductivity(450.3, 450.3f), silicateHighBranch(450.3));
}

}  // namespace
}  // namespace tolvane1
