#pragma once
// Heat loss of a steel pipe carrying hot air, wrapped in an inner layer of aluminium
// silicate and an outer layer of asbestos. One cross-section: the inside film (alpha1),
// the two layers by radial conduction, the outside surface (alpha2). The surface
// temperatures come from a downward march of the trial wall temperature t1 in steps of
// 0.01 K, both layers solved by fixed-point iteration at every trial, under three step
// budgets. Every step is checked: a fault throws ArithmeticFault (checked_math.h).
//
// Temperatures °C, lengths m, velocities m/s, coefficients W/(m²·K), conductivities
// W/(m·K), heat flows W. Stored quantities are single precision, formulas run in double.

#include <vector>

#include "tolvane1/air_table.h"
#include "tolvane1/calculation.h"

namespace tolvane1 {

// Steps each loop of the march may spend: passes, inner-layer and outer-layer steps.
inline constexpr long long kStepBudget = 88888;
inline constexpr double kTrialStep = 0.01;                   // K, lowering of t1 per pass
inline constexpr double kInterfaceOffset = 0.5;              // K, t2 starts at t1 - 0.5
inline constexpr double kSurfaceOffset = 1.0;                // K, t3 starts at t2p - 1
inline constexpr double kInnerTolerance = 0.5;               // K, inner-layer iteration
inline constexpr double kBalanceTolerance = 1.0;             // K, |t1c - t1| that ends the march
inline constexpr double kSilicateBranchTemperature = 400.0;  // °C

// 1000 · 3.14159: carries π and turns kJ into J in the heat flows of the air.
inline constexpr double kPiKilo = 1000.0 * 3.14159;

// Diameters of the layer boundaries, formed in double from the four singles and
// never stored: d2 = d1 + 2b, d3 = d2 + 2 b1, d4 = d3 + 2 b2.
struct PipeGeometry {
    float d1 = 0, b = 0, b1 = 0, b2 = 0;
    double d2() const { return static_cast<double>(d1) + 2.0 * static_cast<double>(b); }
    double d3() const { return d2() + 2.0 * static_cast<double>(b1); }
    double d4() const { return d3() + 2.0 * static_cast<double>(b2); }
    double lnInner() const;  // ln(d3/d2), checked
    double lnOuter() const;  // ln(d4/d3), checked
};

struct InsideConvection {
    float Re = 0;
    float alpha1 = 0;
};

// Dittus–Boelter for air being cooled, at every Reynolds number:
//   Re = d1 u / nu;  alpha1 = Pr^0.3 · Re^0.8 · (lambda · 0.023) / d1
InsideConvection insideCoefficient(const AirProperties& airAtTf, double u, float d1);

// alpha2 = 1.163 (6 + 3 sqrt(w))
float outsideCoefficient(float w);

struct MarchInputs {
    float tf = 0;      // air temperature driving the convection; the march starts here
    float ta = 0;      // ambient temperature
    float alpha1 = 0;  // inside coefficient
    float alpha2 = 0;  // outside coefficient
    PipeGeometry pipe;
    int outerCode = 3;
};

// The values the march leaves: the last trial t1, the last two interface and outer
// surface iterates, and t1c from the outer balance. A value a step does not assign
// keeps what it held before.
struct MarchState {
    float t1 = 0, t2 = 0, t2p = 0, t3 = 0, t3p = 0, t1c = 0;
};

// Counts for the benchmark; the march adds to them when a pointer is given.
struct MarchStatistics {
    long long marches = 0;
    long long passes = 0;      // passes run (at most 88889 per march)
    long long innerSteps = 0;  // inner-layer steps that computed (at most 88888 per march)
    long long outerSteps = 0;  // outer-layer steps that computed (at most 88888 per march)
    long long atBudget = 0;    // marches that spent any of their three budgets
};

// The surface-temperature march. Allocates nothing and takes both logarithms once.
// Consecutive passes run side by side while the budgets are far from spent, in the
// widest march variant this processor runs (see below); the results are those of the
// plain pass-by-pass march, bit for bit.
void runMarch(const MarchInputs& in, MarchState& state, MarchStatistics* stats = nullptr);

// The plain march, one pass after the other: the reference for every variant.
void runMarchStepByStep(const MarchInputs& in, MarchState& state, MarchStatistics* stats = nullptr);

// The ways to run the march, all with the same results:
//   Plain      runMarchStepByStep
//   FourLanes  four consecutive passes side by side in scalar code (any processor)
//   Avx2       sixteen passes side by side in the AVX2 vector unit (x86-64 with AVX2),
//              and the passes after both layer budgets are spent reduced to their end test
enum class MarchVariant { Plain, FourLanes, Avx2 };

const char* marchVariantName(MarchVariant variant);  // "Plain", "FourLanes", "Avx2"
bool marchVariantAvailable(MarchVariant variant);    // on this processor

// Every variant this processor runs, the plain march first and the widest last.
std::vector<MarchVariant> availableMarchVariants();

// Runs the march in the given variant (which must be available).
void runMarchVariant(MarchVariant variant, const MarchInputs& in, MarchState& state, MarchStatistics* stats = nullptr);

// The variant runMarch uses, for every thread: the widest available unless another is
// chosen here (tests and the benchmark run whole calculations in each variant). A
// variant this processor does not run is refused (returns false, nothing changes).
bool useMarchVariant(MarchVariant variant);
MarchVariant marchVariantInUse();

struct MeanConductivities {
    float lambda1m = 0;
    float lambda2m = 0;
};

// lambda1m: silicate at t_m = t2/2 + t1c/2, branch chosen by t_m rounded to single;
// lambda2m: the outer law at t_m = t3/2 + t2/2.
MeanConductivities meanConductivities(float t1c, float t2, float t3, int outerCode);

// H = u · 3141.59 · d1² · rho · cp · t_in / 4, the air's heat flow above 0 °C.
double airHeatFlow(double u, float d1, float rho, float cp, float tin);

// Q = (t1c - t3) · (L · 6.28318) / (ln(d3/d2)/lambda1m + ln(d4/d3)/lambda2m)
double layerHeatLoss(double L, float t1c, float t3, const MeanConductivities& m, const PipeGeometry& pipe);

}  // namespace tolvane1
