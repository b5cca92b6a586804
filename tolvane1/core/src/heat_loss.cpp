#include "tolvane1/heat_loss.h"

#include <cmath>

#include "march_internal.h"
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

float outsideCoefficient(float w) { return single(mul(1.163, add(6.0, mul(3.0, checked::sqrt(w))))); }

namespace march {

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

namespace {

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

}  // namespace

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

}  // namespace march

void runMarchStepByStep(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    using namespace march;
    const MarchConstants k = marchConstants(in);
    MarchCounts n;
    s.t1 = in.tf;
    while (!stepPass(k, s, n)) {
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
