#pragma once
// What the march variants share: the constants of one march, the three step counts,
// one checked pass of the plain march (the reference every variant falls back on), and
// the driver that runs consecutive passes side by side in lanes.

#include <cmath>
#include <limits>
#include <optional>

#include "tolvane1/checked_math.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/materials.h"

namespace tolvane1::march {

// What stays fixed during one march.
struct MarchConstants {
    double tf, ta, alpha2, a1d1, d4;
    double lnInner, lnOuter;
    std::optional<FaultKind> outerFault;  // of ln(d4/d3), raised where the outer layer first needs it
    LinearLaw outerLaw;
    double outerTol;
};

struct MarchCounts {
    long long C1 = 0, C2 = 0, C3 = 0;  // passes, inner-layer steps, outer-layer steps
};

MarchConstants marchConstants(const MarchInputs& in);

// One pass of the plain march with every check and the three budgets. Returns true
// when the march ends after this pass.
bool stepPass(const MarchConstants& k, MarchState& s, MarchCounts& n);

void recordStatistics(MarchStatistics* stats, const MarchCounts& n);

// While no budget is near its end, a pass depends on its trial t1 alone: its layer
// iterations start afresh from t1 and assign every value they read. So consecutive
// passes can run side by side in lanes, which keeps the processor busy during the long
// chain of dependent steps inside each layer iteration. A lane does the very same
// arithmetic as stepPass; a lane that meets anything stepPass would report, or that
// would need more than its share of a budget, is marked bad and that pass is redone by
// stepPass.
inline constexpr long long kMinLaneShare = 64;  // steps per lane below which lanes are not worth it

// Halving is exact for 0 and for every numerator of normal size; a pass with a smaller
// one goes step by step. (The lanes form (A ln)/(2 lambda) as ((A ln)/2)/lambda.)
inline constexpr double kHalvingExact = 2.0 * std::numeric_limits<double>::min();

// The variants beside the plain march (each in a file of its own).
void runMarchFourLanes(const MarchInputs& in, MarchState& s, MarchStatistics* stats);
bool avx2Supported();
void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats);

}  // namespace tolvane1::march
