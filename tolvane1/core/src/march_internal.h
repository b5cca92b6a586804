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

// The march with groups of passes side by side. Group holds the lanes of one group:
// kLanes, the arrays t1 t2 t2p t3 t3p t1c innerSteps outerSteps bad ends (lane i is the
// i-th pass after the trial it starts from), and
//   void run(const MarchConstants&, float t1Before, long long innerShare, long long outerShare)
// which runs each lane within its share of the inner and outer budget. The passes are
// taken over in order until one ends the march or is bad (that one is redone by
// stepPass), and near the end of a budget the march goes on pass by pass.
template <class Group>
void runLaneMarch(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    constexpr int N = Group::kLanes;
    const MarchConstants k = marchConstants(in);
    MarchCounts n;
    s.t1 = in.tf;
    bool lanesOn = !k.outerFault;
    Group L{};  // zeroed: a lane skipped from the start still reads defined values
    for (;;) {
        if (lanesOn) {
            const long long innerShare = (kStepBudget - n.C2) / N;
            const long long outerShare = (kStepBudget - n.C3) / N;
            lanesOn = innerShare >= kMinLaneShare && outerShare >= kMinLaneShare;
            if (lanesOn) {
                L.run(k, s.t1, innerShare, outerShare);
                bool ended = false;
                int i = 0;
                for (; i < N && !ended; ++i) {
                    if (L.bad[i]) {
                        lanesOn = false;  // this pass is redone step by step below
                        break;
                    }
                    s = MarchState{L.t1[i], L.t2[i], L.t2p[i], L.t3[i], L.t3p[i], L.t1c[i]};
                    n.C2 += L.innerSteps[i];
                    n.C3 += L.outerSteps[i];
                    ended = ++n.C1 > kStepBudget || L.ends[i];
                }
                if (ended)
                    break;
                if (i == N)
                    continue;
            }
        }
        if (stepPass(k, s, n))
            break;
    }
    recordStatistics(stats, n);
}

// The variants beside the plain march (each in a file of its own).
void runMarchFourLanes(const MarchInputs& in, MarchState& s, MarchStatistics* stats);
bool avx2Supported();
void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats);

}  // namespace tolvane1::march
