#include "tolvane1/heat_loss.h"

#include <cmath>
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

void runMarch(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    const PipeGeometry& pipe = in.pipe;
    const double d4 = pipe.d4();

    // ln(d3/d2) is the first step of the march that can fail, so it is taken here.
    const double lnInner = pipe.lnInner();
    // ln(d4/d3) is first needed by the outer layer of the first pass, after the inner
    // layer could already have failed: its fault waits until then.
    double lnOuter = 0.0;
    std::optional<FaultKind> outerFault;
    try {
        lnOuter = pipe.lnOuter();
    } catch (const ArithmeticFault& f) {
        outerFault = f.kind;
    }

    const double tf = in.tf;
    const double ta = in.ta;
    const double alpha2 = in.alpha2;
    const double a1d1 = static_cast<double>(in.alpha1) * static_cast<double>(pipe.d1);
    const LinearLaw outerLaw = asbestosLaw(in.outerCode);
    const double outerTol = outerTolerance(in.outerCode);

    long long C1 = 0, C2 = 0, C3 = 0;
    float t1 = in.tf, t2 = s.t2, t2p = s.t2p, t3 = s.t3, t3p = s.t3p, t1c = s.t1c;

    for (;;) {
        // 1. New trial wall temperature.
        t1 = single(t1 - kTrialStep);
        t2 = single(t1 - kInterfaceOffset);
        const double t1d = t1;
        // A = alpha1 d1 (t_f - t1): the heat flow per metre through the film, over π.
        const double A = mul(a1d1, sub(tf, t1d));
        const double Ainner = mul(A, lnInner);

        // 2. Inner layer, low branch:  t2 = t1 - A ln(d3/d2) / (2 lambda1)
        for (;;) {
            if (++C2 > kStepBudget)
                break;
            t2p = t2;
            const double lambda1 = silicateLowBranch(t2p / 2.0 + t1d / 2.0);
            t2 = single(t1d - div(Ainner, mul(2.0, lambda1)));
            if (!(std::fabs(single(static_cast<double>(t2p) - t2)) >= kInnerTolerance))
                break;
        }

        // 3. Branch choice, once per pass, on half the sum of the last two iterates.
        const float selector = single((static_cast<double>(t2p) + t2) / 2.0);
        if (selector > static_cast<float>(kSilicateBranchTemperature)) {
            for (;;) {
                if (++C2 > kStepBudget)
                    break;
                t2p = t2;
                const double lambda1 = silicateHighBranch(t2p / 2.0 + t1d / 2.0);
                t2 = single(t1d - div(Ainner, mul(2.0, lambda1)));
                if (!(std::fabs(single(static_cast<double>(t2p) - t2)) >= kInnerTolerance))
                    break;
            }
        }

        // 4. Outer layer from t2p:  t3 = t2p - A ln(d4/d3) / (2 lambda2)
        if (outerFault) [[unlikely]]
            raise(*outerFault);
        const double Aouter = mul(A, lnOuter);
        const double t2pd = t2p;
        t3 = single(t2pd - kSurfaceOffset);
        for (;;) {
            if (++C3 > kStepBudget)
                break;
            t3p = t3;
            const double lambda2 = outerLaw(t3p / 2.0 + t2pd / 2.0);
            t3 = single(t2pd - div(Aouter, mul(2.0, lambda2)));
            if (!(std::fabs(single(static_cast<double>(t3p) - t3)) >= outerTol))
                break;
        }

        // 5. Outer balance: alpha1 π d1 (t_f - t1) = alpha2 π d4 (t3 - t_a), solved for t1.
        t1c = single(tf - div(mul(mul(d4, alpha2), sub(t3p, ta)), a1d1));

        // 6. End at the first trial within 1 K of its balance, or when the passes are spent.
        if (++C1 > kStepBudget)
            break;
        if (!(std::fabs(single(static_cast<double>(t1c) - t1)) >= kBalanceTolerance))
            break;
    }

    s = MarchState{t1, t2, t2p, t3, t3p, t1c};
    if (stats) {
        ++stats->marches;
        stats->passes += C1;
        stats->innerSteps += C2 < kStepBudget ? C2 : kStepBudget;
        stats->outerSteps += C3 < kStepBudget ? C3 : kStepBudget;
    }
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
