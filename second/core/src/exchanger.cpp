#include "second/exchanger.h"

#include <array>
#include <cmath>
#include <vector>

#include "second/field_text.h"
#include "second/fields.h"

namespace second {

namespace {

double valueOf(const FieldTexts& fields, int id)
{
    const auto it = fields.find(id);
    return it == fields.end() ? 0.0 : readField(it->second);
}

}  // namespace

// ---------------------------------------------------------------- formulas

double meanTemperatureDifference(double Thi, double Tho, double Tci, double Tco)
{
    // R = (Tco − Tci)/(Thi − Tho), P = (Thi − Tho)/(Thi − Tci), S = sqrt(R² + 1)
    // ΔTm = S (Thi − Tho) / ln[(2 − P (R + 1 − S)) / (2 − P (R + 1 + S))]
    const double Rh = (Tco - Tci) / (Thi - Tho);
    const double Ph = (Thi - Tho) / (Thi - Tci);
    const double S = std::sqrt(Rh * Rh + 1);
    return S * (Thi - Tho) / std::log((2 - Ph * (Rh + 1 - S)) / (2 - Ph * (Rh + 1 + S)));
}

double rowNumber(double n) { return std::floor(std::sqrt(0.5 * n)); }

double rowFactor(double z)
{
    double g = 0.0;  // a nan z matches no band
    if (z <= 4)
        g = 4;
    else if (z > 4 && z <= 6)
        g = 6;
    else if (z > 6 && z <= 8)
        g = 8;
    else if (z > 8)
        g = 10;
    return g;
}

double tubeNusselt(double Ret, double muH, double muW, double dim, double Lm, double PrH)
{
    if (Ret <= 2300) {
        // laminar: 1.86 (μh/μw)^0.14 (d/L)^0.33 Pr^0.33 Re^0.33
        return 1.86 * std::pow(muH / muW, 0.14) * std::pow(dim / Lm, 0.33) * std::pow(PrH, 0.33) * std::pow(Ret, 0.33);
    } else if (Ret <= 10000) {
        // transitional: 0.116 (Re^0.667 − 125) Pr^0.33 (1 + (d/L)^0.667) (μh/μw)^0.14
        return 0.116 * (std::pow(Ret, 0.667) - 125) * std::pow(PrH, 0.33) * (1 + std::pow(dim / Lm, 0.667)) *
               std::pow(muH / muW, 0.14);
    } else {
        // turbulent (and an undefined Re): 0.023 Re^0.8 Pr^0.3
        return 0.023 * std::pow(Ret, 0.8) * std::pow(PrH, 0.3);
    }
}

void pickShellCoefficients(double Res, Arrangement arrangement, ShellCoefficients& coef)
{
    //                         aligned (顺流)     staggered (叉流)
    // 10 <= Res < 300         0.741, 0.431      1.309, 0.36
    // 300 <= Res < 200000     0.211, 0.651      0.273, 0.635
    // 200000 <= Res < 2e6     0.116, 0.7        0.124, 0.7
    if (arrangement == Arrangement::Aligned) {
        if (Res >= 10 && Res < 300)
            coef = {0.741, 0.431};
        else if (Res >= 300 && Res < 200000)
            coef = {0.211, 0.651};
        else if (Res >= 200000 && Res < 2000000)
            coef = {0.116, 0.7};
    } else if (arrangement == Arrangement::Staggered) {
        if (Res >= 10 && Res < 300)
            coef = {1.309, 0.36};
        else if (Res >= 300 && Res < 200000)
            coef = {0.273, 0.635};
        else if (Res >= 200000 && Res < 2000000)
            coef = {0.124, 0.7};
    }
}

PointValues evaluatePoint(const CaseConstants& c, double di, double do_, double tw, const WallProperties& wall,
                          ShellCoefficients& coef)
{
    PointValues p{};
    p.dim = di * kMetresPerMillimetre;
    p.dom = do_ * kMetresPerMillimetre;

    // Tube side: Re = [(mh/3600 · 0.001) / (0.785 · n/2 · d²)] · d / ν
    p.Ret = ((c.mh / kSecondsPerHour * kInverseDensity) / (kQuarterPi * c.nHalf * (p.dim * p.dim))) * p.dim / c.hot.nu;
    p.Nut = tubeNusselt(p.Ret, c.hot.mu, wall.mu, p.dim, c.Lm, c.hot.pr);
    p.ht = tubeFilm(c, p.Nut, p.dim);

    // Shell side: shell diameter, baffle pitch, free-flow area, Re, Nu
    p.Ds = 2 * p.dom * (1.25 * (c.z - 1) + 2);
    p.Bp = c.Lm / (c.Nb + 1);
    p.As = (p.Ds - 2 * c.z * p.dom) * p.Bp;
    p.Res = ((c.mc / kSecondsPerHour * kInverseDensity) / p.As) * p.dom / c.cold.nu;
    pickShellCoefficients(p.Res, c.arrangement, coef);
    p.Nus =
        std::pow(p.Res, coef.mexp) * std::pow(c.cold.pr, 0.34) * coef.Ccoef * std::pow(c.cold.pr / wall.pr, 0.26) * c.g;
    p.hs = shellFilm(c, p.Nus, p.dom);

    // Area and overall coefficients
    p.A = kHalfPi * c.Lm * p.dom * c.n;
    p.Ureq = (c.Qd / c.dTm) / p.A;
    p.Ucal = c.nHalf *
             (kTwoPi * c.Lm / (1 / (p.ht * p.dim) + std::log(p.dom / p.dim) / c.lambdaW + 1 / (p.hs * p.dom))) / p.A;

    const WallCheck check = wallCheck(c, p.ht, p.hs, di, do_, tw);
    p.twc = check.twc;
    p.passes = check.deviation < kWallCheckTolerance;
    return p;
}

// ------------------------------------------------------------- the cases

CaseConstants designCase(const FieldTexts& fields, Arrangement arrangement)
{
    const double Thi = valueOf(fields, field::hotInlet);
    const double Tho = valueOf(fields, field::hotOutlet);
    const double mc = valueOf(fields, field::coldFlow);
    const double Tci = valueOf(fields, field::coldInlet);
    const double Tco = valueOf(fields, field::coldOutlet);

    // Heat balance: the duty from the cold stream, the hot flow that gives it up.
    CaseConstants c;
    c.mc = mc;
    c.Qd = (Tco - Tci) * mc * kKgPerHourToWattPerK;
    c.mh = c.Qd * kSecondsPerHour / (Thi - Tho) * kInverseCp;
    c.dTm = meanTemperatureDifference(Thi, Tho, Tci, Tco);

    c.Nb = valueOf(fields, field::baffleCount);
    c.n = valueOf(fields, field::tubeCount);
    const double Lt = valueOf(fields, field::tubeLength);
    c.Lm = Lt * kMetresPerMillimetre;
    c.nHalf = c.n / 2;
    c.z = rowNumber(c.n);
    c.lambdaW = valueOf(fields, field::wallConductivity);
    c.g = rowFactor(c.z);
    c.arrangement = arrangement;

    c.Thm = (Thi + Tho) / 2;
    c.Tcm = (Tci + Tco) / 2;
    lookupHot(c.Thm, c.hot);
    lookupCold(c.Tcm, c.cold);
    return c;
}

RatingInputs ratingInputs(const FieldTexts& fields, Arrangement arrangement)
{
    RatingInputs in;
    in.mh = valueOf(fields, field::hotFlow);
    in.Thi = valueOf(fields, field::hotInlet);
    in.mc = valueOf(fields, field::coldFlow);
    in.Tci = valueOf(fields, field::coldInlet);
    in.di = valueOf(fields, field::innerDiameter);
    in.do_ = valueOf(fields, field::outerDiameter);
    in.Nb = valueOf(fields, field::baffleCount);
    in.n = valueOf(fields, field::tubeCount);
    in.Lt = valueOf(fields, field::tubeLength);
    in.lambdaW = valueOf(fields, field::wallConductivity);
    in.arrangement = arrangement;
    return in;
}

// ----------------------------------------------------------- design search

namespace {

constexpr int kDiFirst = 10, kDiLast = 150;  // mm
constexpr int kDoGap = 10, kDoLast = 200;    // do from di + 10, mm
constexpr int kTwFirst = 20, kTwLast = 100;  // °C
constexpr int kTwCount = kTwLast - kTwFirst + 1;
constexpr int kThoFirst = 20, kThoLast = 80;  // °C, rating search
constexpr int kDoFirst = kDiFirst + kDoGap;
constexpr int kDoCount = kDoLast - kDoFirst + 1;

void report(SearchStats* stats, const SearchStats& counted)
{
    if (stats)
        *stats = counted;
}

constexpr int kDiRows = kDiLast - kDiFirst + 1;
constexpr int kThoRows = kThoLast - kThoFirst + 1;

// Asks the progress hook before outer row `done` of `total`; false, with `stop`
// filled, once it says stop.
bool goOn(const SearchProgress& progress, SearchStop* stop, int done, int total)
{
    if (!progress || progress(done, total))
        return true;
    if (stop)
        *stop = SearchStop{true, done, total};
    return false;
}

std::optional<DesignRecord> designSearchLiteral(const CaseConstants& c, CalculationState& st, SearchStats* stats,
                                                RunnersUp<DesignRecord>* runnersUp, const SearchProgress& progress,
                                                SearchStop* stop)
{
    SearchStats count;
    BestRecord<DesignRecord> best(kDesignStartDeviation);
    for (int di = kDiFirst; di <= kDiLast; ++di) {
        if (!goOn(progress, stop, di - kDiFirst, kDiRows))
            return std::nullopt;
        for (int do_ = di + kDoGap; do_ <= kDoLast; ++do_) {
            ++count.sweeps;
            std::optional<DesignRecord> candidate;
            for (int tw = kTwFirst; tw <= kTwLast; ++tw) {
                ++count.points;
                lookupWall(tw, st.wall);
                const PointValues p = evaluatePoint(c, di, do_, tw, st.wall, st.coef);
                if (p.passes) {
                    ++count.passingPoints;
                    candidate = DesignRecord{p.Ureq,
                                             p.Ucal,
                                             p.A,
                                             static_cast<double>(di),
                                             static_cast<double>(do_),
                                             static_cast<double>(tw),
                                             p.Nus,
                                             p.Nut,
                                             p.Ret,
                                             p.Res,
                                             p.As,
                                             p.Ds};
                }
            }
            if (candidate) {
                const double deviation = std::fabs((candidate->Ureq - candidate->Ucal) / candidate->Ucal);
                offerCandidate(deviation, *candidate, best, runnersUp, count);
            }
        }
    }
    report(stats, count);
    return best.best();
}

// ---- The fast design search, step by step. Each step forms what depends on one
// loop variable (tw, do or di) once; the formulas and their order are those of
// evaluatePoint, so every value has the literal search's bits.

// What depends on tw alone: the wall row and the two property ratios. The first
// tw (20 °C) lies in the table, so every (di, do) pair sees the same sequence;
// tw = 100 keeps the 90 °C row.
struct AlongWall {
    std::array<WallProperties, kTwCount> wall;
    std::array<double, kTwCount> viscRatio14{};     // (μh/μw)^0.14
    std::array<double, kTwCount> prandtlRatio26{};  // (Prc/Prw)^0.26
};

AlongWall wallRowsAlongTw(const CaseConstants& c, WallProperties start)
{
    AlongWall w;
    for (int k = 0; k < kTwCount; ++k) {
        lookupWall(kTwFirst + k, start);
        w.wall[k] = start;
    }
    for (int k = 0; k < kTwCount; ++k) {
        w.viscRatio14[k] = std::pow(c.hot.mu / w.wall[k].mu, 0.14);
        w.prandtlRatio26[k] = std::pow(c.cold.pr / w.wall[k].pr, 0.26);
    }
    return w;
}

// Constants of the case that the steps below share.
struct SearchConstants {
    double prH33, prH30, prC34;  // Prh^0.33, Prh^0.3, Prc^0.34
    double twoPiL;               // 6.2825 L
    double dT;                   // Tcm − Thm
    double tubeFlow, shellFlow;  // volume flows, m³/s
    double rowSpan;              // 1.25 (z − 1) + 2
    double Bp;                   // baffle pitch
    double dutyPerDt;            // Qd / ΔTm
};

SearchConstants searchConstants(const CaseConstants& c)
{
    SearchConstants k;
    k.prH33 = std::pow(c.hot.pr, 0.33);
    k.prH30 = std::pow(c.hot.pr, 0.3);
    k.prC34 = std::pow(c.cold.pr, 0.34);
    k.twoPiL = kTwoPi * c.Lm;
    k.dT = c.Tcm - c.Thm;
    k.tubeFlow = c.mh / kSecondsPerHour * kInverseDensity;
    k.shellFlow = c.mc / kSecondsPerHour * kInverseDensity;
    k.rowSpan = 1.25 * (c.z - 1) + 2;
    k.Bp = c.Lm / (c.Nb + 1);
    k.dutyPerDt = c.Qd / c.dTm;
    return k;
}

// What depends on do alone: shell diameter, free-flow area, Res, area, Ureq.
struct OuterDiameter {
    double dom, Ds, As, Res, A, Ureq;
};
using OuterTable = std::array<OuterDiameter, kDoCount>;

void outerDiameters(const CaseConstants& c, const SearchConstants& k, OuterTable& outer)
{
    for (int i = 0; i < kDoCount; ++i) {
        OuterDiameter& o = outer[i];
        o.dom = (kDoFirst + i) * kMetresPerMillimetre;
        o.Ds = 2 * o.dom * k.rowSpan;
        o.As = (o.Ds - 2 * c.z * o.dom) * k.Bp;
        o.Res = (k.shellFlow / o.As) * o.dom / c.cold.nu;
        o.A = kHalfPi * c.Lm * o.dom * c.n;
        o.Ureq = k.dutyPerDt / o.A;
    }
}

// The tube side of one di along tw: Ret, Nut and the two forms of ht it enters.
struct TubeAlongTw {
    double dim, Ret;
    std::array<double, kTwCount> Nut{}, invHtDi{}, htDi{};  // Nut, 1/(ht dim), ht di
};

void tubeSideAlongTw(const CaseConstants& c, const SearchConstants& k, const AlongWall& w, int di, TubeAlongTw& t)
{
    t.dim = di * kMetresPerMillimetre;
    const double dim = t.dim;
    t.Ret = (k.tubeFlow / (kQuarterPi * c.nHalf * (dim * dim))) * dim / c.hot.nu;
    if (t.Ret <= 2300) {
        const double lengthRatio33 = std::pow(dim / c.Lm, 0.33);
        const double ret33 = std::pow(t.Ret, 0.33);
        for (int i = 0; i < kTwCount; ++i)
            t.Nut[i] = 1.86 * w.viscRatio14[i] * lengthRatio33 * k.prH33 * ret33;
    } else if (t.Ret <= 10000) {
        const double front = 0.116 * (std::pow(t.Ret, 0.667) - 125) * k.prH33 * (1 + std::pow(dim / c.Lm, 0.667));
        for (int i = 0; i < kTwCount; ++i)
            t.Nut[i] = front * w.viscRatio14[i];
    } else {
        t.Nut.fill(0.023 * std::pow(t.Ret, 0.8) * k.prH30);
    }
    for (int i = 0; i < kTwCount; ++i) {
        const double ht = t.Nut[i] * c.hot.lambda / dim;
        t.invHtDi[i] = 1 / (ht * dim);
        t.htDi[i] = ht * di;
    }
}

// The shell side of one do along tw, valid for one pair of shell coefficients.
struct ShellAlongTw {
    bool valid = false;
    ShellCoefficients coef;
    std::array<double, kTwCount> Nus{}, hs{}, invHsDo{}, dThs{};  // Nus, hs, 1/(hs dom), (Tcm − Thm) hs
};

// The coefficient pair follows the Res band or stays from the previous
// evaluation; the shell values are formed again only when it changed.
void shellSideAlongTw(const CaseConstants& c, const SearchConstants& k, const AlongWall& w, const OuterDiameter& o,
                      ShellCoefficients& coef, ShellAlongTw& s)
{
    pickShellCoefficients(o.Res, c.arrangement, coef);
    if (s.valid && s.coef == coef)
        return;
    s.valid = true;
    s.coef = coef;
    const double front = std::pow(o.Res, coef.mexp) * k.prC34 * coef.Ccoef;
    for (int i = 0; i < kTwCount; ++i) {
        s.Nus[i] = front * w.prandtlRatio26[i] * c.g;
        s.hs[i] = s.Nus[i] * c.cold.lambda / o.dom;
        s.invHsDo[i] = 1 / (s.hs[i] * o.dom);
        s.dThs[i] = k.dT * s.hs[i];
    }
}

// The wall check along tw: the index of the last tw that passes (it replaces
// the earlier ones), or −1; counts the passing points.
int lastPassingWall(const CaseConstants& c, const TubeAlongTw& t, const ShellAlongTw& s, int do_, SearchStats& count)
{
    int passing = -1;
    for (int i = 0; i < kTwCount; ++i) {
        const double twc = c.Thm + s.dThs[i] / (t.htDi[i] / do_ + s.hs[i]);
        if (std::fabs((kTwFirst + i - twc) / twc) < kWallCheckTolerance) {
            passing = i;
            ++count.passingPoints;
        }
    }
    count.points += kTwCount;
    return passing;
}

// The candidate of a pair at its last passing tw, with its deviation |(Ureq − Ucal)/Ucal|.
DesignRecord pairCandidate(const CaseConstants& c, const SearchConstants& k, const TubeAlongTw& t,
                           const ShellAlongTw& s, const OuterDiameter& o, int di, int do_, int i, double& deviation)
{
    const double Ucal =
        c.nHalf * (k.twoPiL / (t.invHtDi[i] + std::log(o.dom / t.dim) / c.lambdaW + s.invHsDo[i])) / o.A;
    deviation = std::fabs((o.Ureq - Ucal) / Ucal);
    return DesignRecord{o.Ureq,
                        Ucal,
                        o.A,
                        static_cast<double>(di),
                        static_cast<double>(do_),
                        static_cast<double>(kTwFirst + i),
                        s.Nus[i],
                        t.Nut[i],
                        t.Ret,
                        o.Res,
                        o.As,
                        o.Ds};
}

std::optional<DesignRecord> designSearchFast(const CaseConstants& c, CalculationState& st, SearchStats* stats,
                                             RunnersUp<DesignRecord>* runnersUp, const SearchProgress& progress,
                                             SearchStop* stop)
{
    SearchStats count;
    BestRecord<DesignRecord> best(kDesignStartDeviation);

    const AlongWall wall = wallRowsAlongTw(c, st.wall);
    const SearchConstants k = searchConstants(c);
    OuterTable outer;
    outerDiameters(c, k, outer);
    std::vector<ShellAlongTw> shell(kDoCount);
    TubeAlongTw tube;

    for (int di = kDiFirst; di <= kDiLast; ++di) {
        if (!goOn(progress, stop, di - kDiFirst, kDiRows))
            return std::nullopt;
        tubeSideAlongTw(c, k, wall, di, tube);
        for (int do_ = di + kDoGap; do_ <= kDoLast; ++do_) {
            ++count.sweeps;
            const int io = do_ - kDoFirst;
            shellSideAlongTw(c, k, wall, outer[io], st.coef, shell[io]);
            const int i = lastPassingWall(c, tube, shell[io], do_, count);
            if (i < 0)
                continue;  // a pair without a passing tw contributes nothing
            double deviation;
            const DesignRecord candidate = pairCandidate(c, k, tube, shell[io], outer[io], di, do_, i, deviation);
            offerCandidate(deviation, candidate, best, runnersUp, count);
        }
    }
    st.wall = wall.wall.back();
    report(stats, count);
    return best.best();
}

}  // namespace

WallProperties wallRowAt(int tw)
{
    WallProperties w;
    for (int t = kTwFirst; t <= tw; ++t)
        lookupWall(t, w);
    return w;
}

std::optional<DesignRecord> designSearch(const CaseConstants& c, CalculationState& state, DesignSearch kind,
                                         SearchStats* stats, RunnersUp<DesignRecord>* runnersUp,
                                         const SearchProgress& progress, SearchStop* stop)
{
    return kind == DesignSearch::Literal ? designSearchLiteral(c, state, stats, runnersUp, progress, stop)
                                         : designSearchFast(c, state, stats, runnersUp, progress, stop);
}

// ----------------------------------------------------------- rating search

double ratingStep(const RatingInputs& in, int Tho, CaseConstants& c)
{
    // Heat given up by the hot stream at this outlet temperature and the
    // cold outlet that the heat balance gives.
    const double Qd = in.mh * (in.Thi - Tho) * kKgPerHourToWattPerK;
    const double Tco = Qd * kSecondsPerHour / in.mc * kInverseCp + in.Tci;
    c.mh = in.mh;
    c.mc = in.mc;
    c.Qd = Qd;
    c.dTm = meanTemperatureDifference(in.Thi, Tho, in.Tci, Tco);
    c.Thm = (in.Thi + Tho) / 2;
    c.Tcm = (in.Tci + Tco) / 2;
    c.Nb = in.Nb;
    c.n = in.n;
    c.Lm = in.Lt * kMetresPerMillimetre;
    c.nHalf = in.n / 2;
    c.z = rowNumber(in.n);
    c.lambdaW = in.lambdaW;
    c.g = rowFactor(c.z);
    c.arrangement = in.arrangement;
    lookupHot(c.Thm, c.hot);
    lookupCold(c.Tcm, c.cold);
    return Tco;
}

CaseConstants ratingCaseAt(const RatingInputs& in, int Tho)
{
    CaseConstants c;
    for (int t = kThoFirst; t <= Tho; ++t)
        ratingStep(in, t, c);
    return c;
}

std::optional<RatingRecord> ratingSearch(const RatingInputs& in, SearchStats* stats, RunnersUp<RatingRecord>* runnersUp,
                                         const SearchProgress& progress, SearchStop* stop)
{
    SearchStats count;
    BestRecord<RatingRecord> best(kRatingStartDeviation);
    CaseConstants c;
    CalculationState st;
    for (int Tho = kThoFirst; Tho <= kThoLast; ++Tho) {
        if (!goOn(progress, stop, Tho - kThoFirst, kThoRows))
            return std::nullopt;
        ++count.sweeps;
        const double Tco = ratingStep(in, Tho, c);
        const double Qd = c.Qd;

        std::optional<RatingRecord> candidate;
        for (int tw = kTwFirst; tw <= kTwLast; ++tw) {
            ++count.points;
            lookupWall(tw, st.wall);
            const PointValues p = evaluatePoint(c, in.di, in.do_, tw, st.wall, st.coef);
            if (p.passes) {
                ++count.passingPoints;
                const double Qcal = c.dTm * p.Ucal * p.A;
                candidate = RatingRecord{p.Ureq, p.Ucal, p.A,   static_cast<double>(tw),
                                         Qcal,   c.dTm,  Tco,   static_cast<double>(Tho),
                                         p.Nus,  p.Res,  p.Nut, p.Ret,
                                         Qd};
            }
        }
        if (candidate) {
            const double deviation = std::fabs((candidate->Qd - candidate->Qcal) / candidate->Qcal);
            offerCandidate(deviation, *candidate, best, runnersUp, count);
        }
    }
    report(stats, count);
    return best.best();
}

}  // namespace second
