#include "tolvane1/heat_loss.h"

#include <cmath>
#include <limits>
#include <optional>

#include "tolvane1/checked_math.h"
#include "tolvane1/materials.h"

namespace tolvane1 {

using namespace checked;

double PipeGeometry::lnInner() const { return checked::log(div(d3(), d2())); }
double PipeGeometry::lnOuter() const { return checked::log(div(d4(), d3())); }

InsideConvection insideCoefficient(const AirProperties& air, double u, float d1)
{
    InsideConvection c;
    c.Re = single(div(mul(d1, u), air.nu));
    const double X = mul(checked::pow(c.Re, 0.8), mul(air.lambda, 0.023));
    c.alpha1 = single(div(mul(checked::pow(air.Pr, 0.3), X), d1));
    return c;
}

float outsideCoefficient(float w)
{
    return single(mul(1.163, add(6.0, mul(3.0, checked::sqrt(w)))));
}

namespace {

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

MarchConstants marchConstants(const MarchInputs& in)
{
    MarchConstants k;
    const PipeGeometry& pipe = in.pipe;
    k.tf = in.tf;
    k.ta = in.ta;
    k.alpha2 = in.alpha2;
    k.a1d1 = static_cast<double>(in.alpha1) * static_cast<double>(pipe.d1);
    k.d4 = pipe.d4();
    // ln(d3/d2) is the first step of the march that can fail, so it is taken here.
    k.lnInner = pipe.lnInner();
    // ln(d4/d3) is first needed by the outer layer of the first pass, after the inner
    // layer could already have failed: its fault waits until then.
    // Classified here without throwing, as checked::div and checked::log would.
    k.lnOuter = 0.0;
    const double d3 = pipe.d3();
    if (d3 == 0.0) {
        k.outerFault = k.d4 == 0.0 ? FaultKind::InvalidOperation : FaultKind::DivisionByZero;
    } else if (const double ratio = k.d4 / d3; !std::isfinite(ratio)) {
        k.outerFault = FaultKind::Overflow;
    } else if (!(ratio > 0.0)) {
        k.outerFault = FaultKind::InvalidOperation;
    } else {
        k.lnOuter = std::log(ratio);
    }
    k.outerLaw = asbestosLaw(in.outerCode);
    k.outerTol = outerTolerance(in.outerCode);
    return k;
}

// One layer's fixed-point iteration from its inner surface temperature `base`:
//   x = base - A ln(d_out/d_in) / (2 lambda),  lambda = law(x_prev/2 + base/2),
// until two iterates lie within `tolerance`, or until the layer's budget is spent
// (a spent budget leaves at every later entry before assigning anything).
template <typename Law>
void iterateLayer(const Law& law, double base, double Aln, double tolerance, long long& steps, float& x,
                  float& previous)
{
    for (;;) {
        if (++steps > kStepBudget)
            return;
        previous = x;
        const double lambda = law(previous / 2.0 + base / 2.0);
        x = single(base - div(Aln, mul(2.0, lambda)));
        if (!(std::fabs(single(static_cast<double>(previous) - x)) >= tolerance))
            return;
    }
}

// One pass of the march, step by step, with every check and the three budgets.
// Returns true when the march ends after this pass.
bool stepPass(const MarchConstants& k, MarchState& s, MarchCounts& n)
{
    float t1 = s.t1, t2 = s.t2, t2p = s.t2p, t3 = s.t3, t3p = s.t3p;

    // 1. New trial wall temperature.
    t1 = single(t1 - kTrialStep);
    t2 = single(t1 - kInterfaceOffset);
    const double t1d = t1;
    // A = alpha1 d1 (t_f - t1): the heat flow per metre through the film, over π.
    const double A = mul(k.a1d1, sub(k.tf, t1d));
    const double Ainner = mul(A, k.lnInner);

    // 2. Inner layer, low branch:  t2 = t1 - A ln(d3/d2) / (2 lambda1)
    iterateLayer(silicateLowBranch, t1d, Ainner, kInnerTolerance, n.C2, t2, t2p);

    // 3. Branch choice, once per pass, on half the sum of the last two iterates.
    const float selector = single((static_cast<double>(t2p) + t2) / 2.0);
    if (selector > static_cast<float>(kSilicateBranchTemperature))
        iterateLayer(silicateHighBranch, t1d, Ainner, kInnerTolerance, n.C2, t2, t2p);

    // 4. Outer layer from t2p:  t3 = t2p - A ln(d4/d3) / (2 lambda2)
    if (k.outerFault) [[unlikely]]
        raise(*k.outerFault);
    const double Aouter = mul(A, k.lnOuter);
    const double t2pd = t2p;
    t3 = single(t2pd - kSurfaceOffset);
    iterateLayer(k.outerLaw, t2pd, Aouter, k.outerTol, n.C3, t3, t3p);

    // 5. Outer balance: alpha1 π d1 (t_f - t1) = alpha2 π d4 (t3 - t_a), solved for t1.
    const float t1c = single(k.tf - div(mul(mul(k.d4, k.alpha2), sub(t3p, k.ta)), k.a1d1));

    s = MarchState{t1, t2, t2p, t3, t3p, t1c};

    // 6. End at the first trial within 1 K of its balance, or when the passes are spent.
    if (++n.C1 > kStepBudget)
        return true;
    return !(std::fabs(single(static_cast<double>(t1c) - t1)) >= kBalanceTolerance);
}

// While no budget is near its end, a pass depends on its trial t1 alone: its layer
// iterations start afresh from t1 and assign every value they read. So consecutive
// passes can run side by side, which keeps the processor busy during the long chain
// of dependent steps inside each layer iteration. The lanes do the very same
// arithmetic as stepPass; a lane that meets anything stepPass would report, or that
// would need more than its share of a budget, is marked bad and that pass is redone
// by stepPass.
constexpr int kLanes = 4;
constexpr long long kMinLaneShare = 64;  // steps per lane below which lanes are not worth it
constexpr double kHalvingExact = 2.0 * std::numeric_limits<double>::min();

struct Lanes {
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

void runLanes(const MarchConstants& k, float t1Before, long long innerShare, long long outerShare, Lanes& L)
{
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

    laneLayer(L, silicateLowBranch, L.t2, L.t2p, L.t1d, L.t1h, L.AinnerHalf, L.innerSteps, innerShare,
              kInnerTolerance);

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

void recordStatistics(MarchStatistics* stats, const MarchCounts& n)
{
    if (!stats)
        return;
    ++stats->marches;
    stats->passes += n.C1;
    stats->innerSteps += n.C2 < kStepBudget ? n.C2 : kStepBudget;
    stats->outerSteps += n.C3 < kStepBudget ? n.C3 : kStepBudget;
    if (n.C1 > kStepBudget || n.C2 >= kStepBudget || n.C3 >= kStepBudget)
        ++stats->atBudget;
}

}  // namespace

void runMarchStepByStep(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    const MarchConstants k = marchConstants(in);
    MarchCounts n;
    s.t1 = in.tf;
    while (!stepPass(k, s, n)) {
    }
    recordStatistics(stats, n);
}

void runMarch(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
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
        }
        if (lanesOn) {
            runLanes(k, s.t1, (kStepBudget - n.C2) / kLanes, (kStepBudget - n.C3) / kLanes, L);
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
        if (stepPass(k, s, n))
            break;
    }
    recordStatistics(stats, n);
}

MeanConductivities meanConductivities(float t1c, float t2, float t3, int outerCode)
{
    MeanConductivities m;
    const double tm1 = t2 / 2.0 + t1c / 2.0;
    m.lambda1m = single(silicateConductivity(tm1, static_cast<float>(tm1)));
    const double tm2 = t3 / 2.0 + t2 / 2.0;
    m.lambda2m = single(asbestosConductivity(outerCode, tm2));
    return m;
}

double airHeatFlow(double u, float d1, float rho, float cp, float tin)
{
    const double d1sq = mul(d1, d1);
    return div(mul(mul(mul(mul(mul(u, kPiKilo), d1sq), rho), cp), tin), 4.0);
}

double layerHeatLoss(double L, float t1c, float t3, const MeanConductivities& m, const PipeGeometry& pipe)
{
    const double drop = sub(t1c, t3);
    const double numerator = mul(drop, mul(L, 6.28318));
    const double inner = div(pipe.lnInner(), m.lambda1m);
    const double outer = div(pipe.lnOuter(), m.lambda2m);
    const double resistance = add(inner, outer);
    return div(numerator, resistance);
}

}  // namespace tolvane1
