#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tolvane1/checked_math.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/materials.h"

namespace tolvane1 {
namespace {

// One cross-section of the pipe: the march with the coefficients of the air at t_f.
class MarchCase : public testing::Test {
protected:
    struct Result {
        MarchState state;
        MarchStatistics stats;
        std::optional<FaultKind> fault;
    };

    static Result march(float tf, float ta, PipeGeometry pipe, int code, double u = 10, float w = 3)
    {
        Result r;
        try {
            const InsideConvection inside = insideCoefficient(lookupAirProperties(tf), u, pipe.d1);
            const MarchInputs in{tf, ta, inside.alpha1, outsideCoefficient(w), pipe, code};
            runMarch(in, r.state, &r.stats);
        } catch (const ArithmeticFault& f) {
            r.fault = f.kind;
        }
        return r;
    }

    static std::optional<FaultKind> marchFault(const MarchInputs& in)
    {
        MarchState s;
        try {
            runMarch(in, s);
        } catch (const ArithmeticFault& f) {
            return f.kind;
        }
        return std::nullopt;
    }

    static constexpr PipeGeometry kPipe{0.2f, 0.005f, 0.05f, 0.03f};
};

TEST_F(MarchCase, Coefficients)
{
    // alpha2 = 1.163 (6 + 3 sqrt 3) = 13.0211...; a wind of -0 is no negative wind.
    EXPECT_NEAR(outsideCoefficient(3.0f), 13.02112, 1e-5);
    EXPECT_EQ(outsideCoefficient(-0.0f), static_cast<float>(1.163 * 6.0));
    // Air at 300 °C in a 0.2 m pipe at 10 m/s: Re = 0.2 * 10 / 48.33e-6 = 41382,
    // alpha1 = 0.023 * 0.046 / 0.2 * 41382^0.8 * 0.674^0.3 = 23.20 by hand.
    const InsideConvection c = insideCoefficient(lookupAirProperties(300.0f), 10.0, 0.2f);
    EXPECT_NEAR(c.Re, 41382.0, 1.0);
    EXPECT_NEAR(c.alpha1, 23.20, 0.01);

    const auto faultOf = [](auto&& step) -> std::optional<FaultKind> {
        try {
            step();
        } catch (const ArithmeticFault& f) {
            return f.kind;
        }
        return std::nullopt;
    };
    const AirProperties air = lookupAirProperties(300.0f);
    EXPECT_EQ(faultOf([] { outsideCoefficient(-1.0f); }), FaultKind::InvalidOperation);
    EXPECT_EQ(faultOf([&] { insideCoefficient(air, -10.0, 0.2f); }), FaultKind::InvalidOperation);
    EXPECT_EQ(faultOf([&] { insideCoefficient(air, 10.0, 0.0f); }), FaultKind::InvalidOperation);  // 0/0
    EXPECT_EQ(faultOf([&] { insideCoefficient(air, 1e300, 0.2f); }), FaultKind::Overflow);         // Re as a single
    EXPECT_EQ(insideCoefficient(air, 0.0, 0.2f).alpha1, 0.0f);
    EXPECT_EQ(insideCoefficient(air, -0.0, 0.2f).alpha1, 0.0f);
}

TEST_F(MarchCase, TemperaturesFallThroughTheLayers)
{
    const Result r = march(300, 20, kPipe, 2);
    ASSERT_FALSE(r.fault);
    const MarchState& s = r.state;
    EXPECT_GT(300.0f, s.t1c);
    EXPECT_GT(s.t1c, s.t2);
    EXPECT_GT(s.t2, s.t3);
    EXPECT_GT(s.t3, 20.0f);
    EXPECT_LT(std::fabs(s.t1c - s.t1), 1.0f);
    // The march lowers t1 by 0.01 K per pass from t_f (each step rounded to a float).
    EXPECT_NEAR(s.t1, 300.0 - 0.01 * static_cast<double>(r.stats.passes), 0.05);
}

TEST_F(MarchCase, SingleLayers)
{
    // No outer layer: ln(d4/d3) = 0, the outer iteration settles on t3 = t3p = t2p.
    const Result outerOnly = march(300, 20, {0.2f, 0.005f, 0.05f, 0.0f}, 2);
    ASSERT_FALSE(outerOnly.fault);
    EXPECT_EQ(outerOnly.state.t3, outerOnly.state.t2p);
    EXPECT_EQ(outerOnly.state.t3p, outerOnly.state.t2p);

    // No inner layer: ln(d3/d2) = 0, the interface is the wall: t2 = t2p = t1.
    const Result innerOnly = march(300, 20, {0.2f, 0.005f, 0.0f, 0.03f}, 2);
    ASSERT_FALSE(innerOnly.fault);
    EXPECT_EQ(innerOnly.state.t2, innerOnly.state.t1);
    EXPECT_EQ(innerOnly.state.t2p, innerOnly.state.t1);
    EXPECT_GT(innerOnly.state.t2, innerOnly.state.t3);
}

TEST_F(MarchCase, AmbientAboveTheAirSpendsEveryBudget)
{
    const Result r = march(20, 100, kPipe, 2);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.stats.passes, kStepBudget + 1);
    EXPECT_EQ(r.stats.innerSteps, kStepBudget);
    EXPECT_EQ(r.stats.outerSteps, kStepBudget);
    const MarchState& s = r.state;
    // The last passes skip both layers: t2 and t3 hold their start values, while t2p
    // and t3p keep the last iterates computed, many passes earlier.
    EXPECT_EQ(s.t2, static_cast<float>(s.t1 - 0.5));
    EXPECT_EQ(s.t3, static_cast<float>(s.t2p - 1.0));
    EXPECT_GT(s.t2p - s.t2, 100.0f);
    EXPECT_GT(s.t1c, 20.0f);  // the balance stays above the air temperature
}

TEST_F(MarchCase, HotInterfaceRunsTheHighSilicateBranch)
{
    const PipeGeometry pipe{0.2f, 0.005f, 0.01f, 0.1f};
    const Result r = march(1000, 20, pipe, 2);
    ASSERT_FALSE(r.fault);
    const MarchState& s = r.state;
    ASSERT_GT(s.t2, 400.0f);
    // The last interface iterate is the high branch's step from t2p.
    const InsideConvection inside = insideCoefficient(lookupAirProperties(1000.0f), 10.0, pipe.d1);
    const double A = static_cast<double>(inside.alpha1) * pipe.d1 * (1000.0 - s.t1);
    const double lambdaHigh = silicateHighBranch(s.t2p / 2.0 + s.t1 / 2.0);
    const double lambdaLow = silicateLowBranch(s.t2p / 2.0 + s.t1 / 2.0);
    EXPECT_EQ(s.t2, static_cast<float>(s.t1 - A * pipe.lnInner() / (2 * lambdaHigh)));
    EXPECT_NE(s.t2, static_cast<float>(s.t1 - A * pipe.lnInner() / (2 * lambdaLow)));
}

TEST_F(MarchCase, OuterToleranceIsHalfAKelvinForCode2)
{
    // A thick outer layer at 200 °C: the last outer step of code 3 moves t3 by more than
    // half a kelvin, which code 2 would not accept. Neither march spends a budget.
    const PipeGeometry pipe{0.2f, 0.005f, 0.05f, 0.1f};
    const Result code3 = march(200, 20, pipe, 3);
    const Result code2 = march(200, 20, pipe, 2);
    ASSERT_FALSE(code3.fault);
    ASSERT_FALSE(code2.fault);
    ASSERT_LT(code3.stats.outerSteps, kStepBudget);
    ASSERT_LT(code2.stats.outerSteps, kStepBudget);
    const float step3 = std::fabs(code3.state.t3p - code3.state.t3);
    EXPECT_GE(step3, 0.5f);
    EXPECT_LT(step3, 1.0f);
    EXPECT_LT(std::fabs(code2.state.t3p - code2.state.t3), 0.5f);
}

TEST_F(MarchCase, FaultsInTheOrderOfTheSteps)
{
    constexpr float kHuge = std::numeric_limits<float>::max();
    // d2 = 0: ln(d3/d2) divides by zero before anything else.
    EXPECT_EQ(marchFault({300, 20, 20, 13, {0.2f, -0.1f, 0.05f, 0.03f}, 2}), FaultKind::DivisionByZero);
    // d4 < 0: ln(d4/d3) of a negative ratio, raised when the outer layer first needs it.
    EXPECT_EQ(marchFault({300, 20, 20, 13, {0.2f, 0.005f, 0.05f, -1.0f}, 2}), FaultKind::InvalidOperation);
    // Both at once, but the inner layer overflows t2 first: that fault is the one reported.
    EXPECT_EQ(marchFault({300, 20, kHuge, 13, {1000.0f, 0.005f, 1000.0f, -1e6f}, 2}), FaultKind::Overflow);
    // alpha1 = 0 (no air flow): the outer balance divides by alpha1 d1 = 0.
    EXPECT_EQ(marchFault({300, 20, 0, 13, kPipe, 2}), FaultKind::DivisionByZero);
}

TEST(HeatLoss, LayerFormulaAndAirHeatFlow)
{
    const PipeGeometry pipe{0.2f, 0.005f, 0.05f, 0.03f};
    const MeanConductivities m = meanConductivities(281.18f, 74.39f, 37.91f, 2);
    // lambda1m at (74.39 + 281.18)/2 = 177.785 °C, lambda2m at 56.15 °C.
    EXPECT_FLOAT_EQ(m.lambda1m, static_cast<float>(0.056 + 0.0002 * (177.785 - 70)));
    EXPECT_FLOAT_EQ(m.lambda2m, static_cast<float>(0.1965 + 0.000064375 * 56.15));
    // Q = 243.27 * 628.318 / (ln(31/21)/lambda1m + ln(37/31)/lambda2m), by hand 25880 W.
    EXPECT_NEAR(layerHeatLoss(100, 281.18f, 37.91f, m, pipe), 25880, 2);
    // Both layers missing: the resistance is 0.
    const PipeGeometry bare{0.2f, 0.005f, 0.0f, 0.0f};
    EXPECT_THROW(layerHeatLoss(100, 281.18f, 37.91f, m, bare), ArithmeticFault);
    // H = 10 * 3141.59 * 0.04 * 0.615 * 1.047 * 300 / 4 at 300 °C: 60686.6 W by hand.
    const AirProperties air = lookupAirProperties(300.0f);
    EXPECT_NEAR(airHeatFlow(10, 0.2f, air.rho, air.cp, 300), 60686.6, 0.5);
    EXPECT_EQ(kPiKilo, 3141.5899999999997);
}

}  // namespace
}  // namespace tolvane1

namespace tolvane1 {
namespace {

// Every march variant runs consecutive passes side by side; each must agree bit for bit
// with the plain pass-by-pass march, also where budgets run out, the high branch runs,
// a layer is missing or a step fails.
TEST(MarchVariants, AgreeWithThePlainMarch)
{
    struct Case {
        float tf, ta;
        PipeGeometry pipe;
        int code;
        double u;
        float w;
    };
    std::vector<Case> cases;
    // Ambient 400 °C spends the budgets for every air temperature below it.
    for (float tf : {-60.0f, 150.0f, 300.0f, 650.0f, 1100.0f})
        for (float ta : {20.0f, 400.0f})
            for (const PipeGeometry& pipe :
                 {PipeGeometry{0.2f, 0.005f, 0.05f, 0.03f}, PipeGeometry{0.1f, 0.003f, 0.0f, 0.04f},
                  PipeGeometry{0.3f, 0.01f, 0.08f, 0.0f}, PipeGeometry{0.05f, 0.002f, 0.002f, 0.001f}})
                for (int code : {1, 2, 3})
                    cases.push_back({tf, ta, pipe, code, 10.0, 3.0f});
    cases.push_back({300, 20, {0.2f, 0.005f, 0.05f, 0.03f}, 3, 0.01, 30.0f});  // weak film: inner budget spent
    cases.push_back({600, 20, {0.5f, 0.005f, 0.0001f, 0.0f}, 3, 0.001, 30.0f});
    cases.push_back({300, 20, {0.2f, 0.005f, 0.05f, -1.0f}, 2, 10.0, 3.0f});  // pending outer fault
    cases.push_back({300, 20, {0.2f, 0.005f, -0.2f, 0.03f}, 2, 10.0, 3.0f});  // d3 < 0
    cases.push_back({300, 20, {0.2f, 0.005f, 0.0f, 0.0f}, 2, 10.0, 3.0f});

    std::vector<MarchInputs> inputs;
    for (const Case& c : cases) {
        const InsideConvection inside = insideCoefficient(lookupAirProperties(c.tf), c.u, c.pipe.d1);
        inputs.push_back({c.tf, c.ta, inside.alpha1, outsideCoefficient(c.w), c.pipe, c.code});
    }
    // Coefficients no air flow gives: a huge film overflows the interface in the first
    // pass; a zero film divides by zero in the outer balance; a hot wall on a thick
    // outer layer of a small pipe.
    inputs.push_back({300, 20, std::numeric_limits<float>::max(), 13, {1000.0f, 0.005f, 1000.0f, -1e6f}, 2});
    inputs.push_back({300, 20, 0, 13, {0.2f, 0.005f, 0.05f, 0.03f}, 2});
    inputs.push_back({900, -40, 400, 2, {0.02f, 0.001f, 0.3f, 0.5f}, 1});
    // An inner layer of negative thickness: passes whose low branch runs long and then
    // turns to the high branch, both on one share of the inner budget.
    inputs.push_back({0, 1, 2, 31, {1423.0f, 0.0f, -45.0f, -0.0f}, 0});

    for (const MarchInputs& in : inputs) {
        SCOPED_TRACE(testing::Message() << "t_f " << in.tf << " t_a " << in.ta << " alpha1 " << in.alpha1 << " alpha2 "
                                        << in.alpha2 << " d1 " << in.pipe.d1 << " b1 " << in.pipe.b1 << " b2 "
                                        << in.pipe.b2 << " code " << in.outerCode);
        MarchState plain;
        MarchStatistics plainStats;
        std::optional<FaultKind> plainFault;
        try {
            runMarchStepByStep(in, plain, &plainStats);
        } catch (const ArithmeticFault& f) {
            plainFault = f.kind;
        }
        for (MarchVariant variant : availableMarchVariants()) {
            if (variant == MarchVariant::Plain)
                continue;
            SCOPED_TRACE(marchVariantName(variant));
            MarchState fast;
            MarchStatistics fastStats;
            std::optional<FaultKind> fastFault;
            try {
                runMarchVariant(variant, in, fast, &fastStats);
            } catch (const ArithmeticFault& f) {
                fastFault = f.kind;
            }
            ASSERT_EQ(fastFault, plainFault);
            if (plainFault)
                continue;
            EXPECT_EQ(fast.t1, plain.t1);
            EXPECT_EQ(fast.t2, plain.t2);
            EXPECT_EQ(fast.t2p, plain.t2p);
            EXPECT_EQ(fast.t3, plain.t3);
            EXPECT_EQ(fast.t3p, plain.t3p);
            EXPECT_EQ(fast.t1c, plain.t1c);
            EXPECT_EQ(fastStats.passes, plainStats.passes);
            EXPECT_EQ(fastStats.innerSteps, plainStats.innerSteps);
            EXPECT_EQ(fastStats.outerSteps, plainStats.outerSteps);
        }
    }
}

// The list the tests, the benchmark and the fuzz targets iterate: the plain march and
// the scalar fallback everywhere, AVX2 where the processor has it; runMarch uses the
// widest unless told otherwise.
TEST(MarchVariants, AvailableAndChosen)
{
    const std::vector<MarchVariant> variants = availableMarchVariants();
    ASSERT_GE(variants.size(), 2u);
    EXPECT_EQ(variants[0], MarchVariant::Plain);
    EXPECT_EQ(variants[1], MarchVariant::FourLanes);
    EXPECT_EQ(marchVariantAvailable(MarchVariant::Avx2), variants.back() == MarchVariant::Avx2);
    const MarchVariant before = marchVariantInUse();
    EXPECT_TRUE(useMarchVariant(MarchVariant::Plain));
    EXPECT_EQ(marchVariantInUse(), MarchVariant::Plain);
    EXPECT_EQ(useMarchVariant(MarchVariant::Avx2), marchVariantAvailable(MarchVariant::Avx2));
    useMarchVariant(before);
}

}  // namespace
}  // namespace tolvane1
