// The march with four consecutive passes side by side, in plain scalar code that any
// x86-64 (or other) processor runs: the fallback where no wider variant applies.
#include <cmath>
#include <limits>

#include "march_internal.h"

namespace tolvane1::march {

namespace {

constexpr int kLanes = 4;

struct Lanes {
    void run(const MarchConstants& k, float t1Before, long long innerShare, long long outerShare);
    float t1[kLanes], t2[kLanes], t2p[kLanes], t3[kLanes], t3p[kLanes], t1c[kLanes];
    double t1d[kLanes], t1h[kLanes], AinnerHalf[kLanes], AouterHalf[kLanes];
    long long innerSteps[kLanes], outerSteps[kLanes];
    bool bad[kLanes], ends[kLanes], active[kLanes];
};

template <typename Law>
void laneLayer(Lanes& L, const Law& law, float (&iterate)[kLanes], float (&previous)[kLanes],
               const double (&base)[kLanes], const double (&baseHalf)[kLanes], const double (&AlnHalf)[kLanes],
               long long (&steps)[kLanes], long long share, double tolerance)
{
    for (bool any = true; any;) {
        any = false;
        for (int i = 0; i < kLanes; ++i) {
            if (!L.active[i])
                continue;
            if (++steps[i] > share) {
                L.bad[i] = true;
                L.active[i] = false;
                continue;
            }
            previous[i] = iterate[i];
            const double lambda = law(previous[i] / 2.0 + baseHalf[i]);
            // (A ln)/(2 lambda), formed as ((A ln)/2)/lambda: the same quotient, since
            // the halving is exact (see runLanes) and so is the doubling.
            const float next = static_cast<float>(base[i] - AlnHalf[i] / lambda);
            const float step = std::fabs(static_cast<float>(static_cast<double>(previous[i]) - next));
            iterate[i] = next;
            // Every fault of the step shows in the step size: a zero lambda makes the
            // quotient infinite or undefined, and so is the step then; so is it when
            // the new iterate or the step itself overflows a single.
            if (!(step <= std::numeric_limits<float>::max())) [[unlikely]] {
                L.bad[i] = true;
                L.active[i] = false;
                continue;
            }
            L.active[i] = step >= tolerance;
            any = any || L.active[i];
        }
    }
}

void Lanes::run(const MarchConstants& k, float t1Before, long long innerShare, long long outerShare)
{
    Lanes& L = *this;
    float t1 = t1Before;
    for (int i = 0; i < kLanes; ++i) {
        t1 = static_cast<float>(t1 - kTrialStep);
        L.t1[i] = t1;
        L.t1d[i] = t1;
        L.t1h[i] = L.t1d[i] / 2.0;
        const double A = k.a1d1 * (k.tf - L.t1d[i]);
        const double Ainner = A * k.lnInner;
        const double Aouter = A * k.lnOuter;
        L.AinnerHalf[i] = Ainner / 2.0;
        L.AouterHalf[i] = Aouter / 2.0;
        L.t2[i] = static_cast<float>(L.t1d[i] - kInterfaceOffset);
        L.innerSteps[i] = 0;
        L.outerSteps[i] = 0;
        // Halving is exact for 0 and for every numerator of normal size; a pass with
        // a smaller one goes step by step.
        L.bad[i] = (Ainner != 0.0 && std::fabs(Ainner) < kHalvingExact) ||
                   (Aouter != 0.0 && std::fabs(Aouter) < kHalvingExact);
        L.active[i] = !L.bad[i];
    }

    laneLayer(L, silicateLowBranch, L.t2, L.t2p, L.t1d, L.t1h, L.AinnerHalf, L.innerSteps, innerShare, kInnerTolerance);

    bool anyHigh = false;
    for (int i = 0; i < kLanes; ++i) {
        const float selector = static_cast<float>((static_cast<double>(L.t2p[i]) + L.t2[i]) / 2.0);
        L.active[i] = !L.bad[i] && selector > static_cast<float>(kSilicateBranchTemperature);
        anyHigh = anyHigh || L.active[i];
    }
    if (anyHigh)
        laneLayer(L, silicateHighBranch, L.t2, L.t2p, L.t1d, L.t1h, L.AinnerHalf, L.innerSteps, innerShare,
                  kInnerTolerance);

    double t2pd[kLanes], t2pHalf[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        t2pd[i] = L.t2p[i];
        t2pHalf[i] = t2pd[i] / 2.0;
        L.t3[i] = static_cast<float>(t2pd[i] - kSurfaceOffset);
        L.active[i] = !L.bad[i];
    }
    laneLayer(L, k.outerLaw, L.t3, L.t3p, t2pd, t2pHalf, L.AouterHalf, L.outerSteps, outerShare, k.outerTol);

    for (int i = 0; i < kLanes; ++i) {
        if (L.bad[i])
            continue;
        const double flow = (k.d4 * k.alpha2) * (static_cast<double>(L.t3p[i]) - k.ta);
        const float t1c = static_cast<float>(k.tf - flow / k.a1d1);
        const float gap = static_cast<float>(static_cast<double>(t1c) - L.t1d[i]);
        L.t1c[i] = t1c;
        if (k.a1d1 == 0.0 || !std::isfinite(t1c) || !std::isfinite(gap)) [[unlikely]] {
            L.bad[i] = true;
            continue;
        }
        L.ends[i] = !(std::fabs(gap) >= kBalanceTolerance);
    }
}

}  // namespace

// The passes of a group are taken over in order until one ends the march or is bad (that
// one is redone by stepPass); near the end of a budget the march goes on pass by pass.
void runMarchFourLanes(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    const MarchConstants k = marchConstants(in);
    MarchCounts n;
    s.t1 = in.tf;
    bool lanesOn = !k.outerFault;
    Lanes L{};  // zeroed: a lane skipped from the start still reads defined values
    for (;;) {
        if (lanesOn) {
            const long long innerShare = (kStepBudget - n.C2) / kLanes;
            const long long outerShare = (kStepBudget - n.C3) / kLanes;
            lanesOn = innerShare >= kMinLaneShare && outerShare >= kMinLaneShare;
            if (lanesOn) {
                L.run(k, s.t1, innerShare, outerShare);
                bool ended = false;
                int i = 0;
                for (; i < kLanes && !ended; ++i) {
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
                if (i == kLanes)
                    continue;
            }
        }
        if (stepPass(k, s, n))
            break;
    }
    recordStatistics(stats, n);
}

}  // namespace tolvane1::march
