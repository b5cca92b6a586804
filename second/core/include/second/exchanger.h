#pragma once
// The exchanger model behind the "计算" button: the correlations of both
// sides, the overall coefficient and the wall check at one search point, and
// the two grid searches (design: tube diameters and wall temperature; rating:
// hot outlet temperature and wall temperature).
//
// All arithmetic is double precision and every formula is evaluated in the
// order it is written below, so that the results are the same bits on every
// run. The design search exists twice: `DesignSearch::Literal` evaluates
// every formula at every point, `DesignSearch::Fast` computes what depends
// only on di, do or tw (or on (di, tw) and (do, tw)) once per value. Both give
// identical bits, the stateful parts included.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "second/calculation.h"
#include "second/water_table.h"

namespace second {

struct Outcome;  // what a click gives back (outcome.h)

// Units as the fields hold them: flows in kg/h, lengths and diameters in mm.
inline constexpr double kSecondsPerHour = 3600.0;
inline constexpr double kMetresPerMillimetre = 0.001;

// Fluid constants: cp = 4200 J/(kg·K), ρ = 1000 kg/m³; π only as 0.785, 1.57, 6.2825.
inline constexpr double kKgPerHourToWattPerK = 1.1666666666666667;  // 4200 / 3600
inline constexpr double kInverseCp = 0.0002380952380952381;         // 1 / 4200
inline constexpr double kInverseDensity = 0.001;                    // kg/s -> m³/s
inline constexpr double kQuarterPi = 0.785;
inline constexpr double kHalfPi = 1.57;
inline constexpr double kTwoPi = 6.2825;
inline constexpr double kShellLossFactor = 0.010400000000000001;
inline constexpr double kWallCheckTolerance = 0.05;
inline constexpr double kDesignStartDeviation = 10.0;
inline constexpr double kRatingStartDeviation = 100.0;

// Corrected log-mean temperature difference, one shell pass / two tube passes,
// hot stream as reference.
double meanTemperatureDifference(double Thi, double Tho, double Tci, double Tco);

// Row number z = floor(sqrt(0.5 n)) and row factor g (0 when z is nan).
double rowNumber(double n);
double rowFactor(double z);

// Tube-side Nusselt number by Reynolds band: laminar up to 2300 inclusive,
// transitional up to 10000 inclusive, turbulent above (and for nan).
double tubeNusselt(double Ret, double muH, double muW, double dim, double Lm, double PrH);

// Shell-side coefficient pair; outside its three Res bands (or with no
// arrangement) it keeps the previous evaluation's values.
struct ShellCoefficients {
    double Ccoef = 0.0;
    double mexp = 0.0;
    friend bool operator==(const ShellCoefficients&, const ShellCoefficients&) = default;
};
void pickShellCoefficients(double Res, Arrangement arrangement, ShellCoefficients& coef);

// What stays fixed during one search sweep.
struct CaseConstants {
    double mh = 0, mc = 0;    // flows, kg/h
    double Qd = 0;            // duty (heat balance), W
    double dTm = 0;           // mean temperature difference, K
    double Thm = 0, Tcm = 0;  // stream mean temperatures, °C
    double Lm = 0;            // tube length, m
    double n = 0, nHalf = 0;  // tube count and n/2
    double Nb = 0;            // baffle count
    double z = 0, g = 0;      // row number and row factor
    double lambdaW = 0;       // wall conductivity, W/(m·K)
    Arrangement arrangement = Arrangement::Aligned;
    HotProperties hot;
    ColdProperties cold;
};

// Design mode's fixed quantities from the fields: the heat balance (Qd, mh),
// ΔTm, the geometry (n/2, z, g, Lm), the stream mean temperatures and the
// hot and cold properties at them (each lookup from zeroed properties).
CaseConstants designCase(const FieldTexts& fields, Arrangement arrangement);

// Film coefficients from the Nusselt numbers: ht = Nut λh / di, hs = Nus λc / do,
// diameters in m.
inline double tubeFilm(const CaseConstants& c, double Nut, double dim) { return Nut * c.hot.lambda / dim; }
inline double shellFilm(const CaseConstants& c, double Nus, double dom) { return Nus * c.cold.lambda / dom; }

// The wall check at wall temperature tw: twc = Thm + (Tcm − Thm) hs / (ht di/do + hs),
// diameters in mm, and |(tw − twc)/twc|, which passes below kWallCheckTolerance.
struct WallCheck {
    double twc;
    double deviation;
};
inline WallCheck wallCheck(const CaseConstants& c, double ht, double hs, double di, double do_, double tw)
{
    const double twc = c.Thm + (c.Tcm - c.Thm) * hs / (ht * di / do_ + hs);
    return {twc, std::fabs((tw - twc) / twc)};
}

// The wall row the searches use at tw (°C): the lookups from the first tw up to tw.
WallProperties wallRowAt(int tw);

// Every quantity formed at one search point.
struct PointValues {
    double dim, dom;
    double Ret, Nut, ht;
    double Ds, Bp, As, Res, Nus, hs;
    double A, Ureq, Ucal;
    double twc;
    bool passes;
};

// Tube side, shell side, area and coefficients and the wall check at
// (di, do, tw) in mm, mm and °C, with the current wall properties and
// shell coefficients (the latter updated by the Res band).
PointValues evaluatePoint(const CaseConstants& c, double di, double do_, double tw, const WallProperties& wall,
                          ShellCoefficients& coef);

// Counters of a search (filled only when asked for).
struct SearchStats {
    std::int64_t sweeps = 0;         // (di, do) pairs, or Tho steps
    std::int64_t points = 0;         // wall temperatures evaluated
    std::int64_t passingPoints = 0;  // points that passed the wall check
    std::int64_t bestUpdates = 0;    // times the best record was replaced
};

struct DesignRecord {
    double Ureq, Ucal, A, di, do_, tw, Nus, Nut, Ret, Res, As, Ds;
};

enum class DesignSearch { Fast, Literal };

// The outcome of design mode without what a collecting click gathers: the field
// writes (the heat balance, then the best record or empty texts, the volume and
// loss values) and the tube-sheet drawing.
Outcome designOutcome(const CaseConstants& c, const std::optional<DesignRecord>& best, int clientWidth);

// The ten best candidates of a search, best first: only deviations strictly below
// the start deviation count, and on equal deviations the earlier candidate ranks
// first, as the best record breaks ties; so the first row is the best record.
inline constexpr std::size_t kRunnersUpCount = 10;

template <class Record>
struct Ranked {
    Record record;
    double deviation;
};

template <class Record>
class RunnersUp {
public:
    explicit RunnersUp(double startDeviation) : start_(startDeviation) {}
    void offer(double deviation, const Record& candidate)
    {
        if (!(deviation < start_))
            return;
        if (rows_.size() == kRunnersUpCount && !(deviation < rows_.back().deviation))
            return;
        auto at = rows_.begin();
        while (at != rows_.end() && !(deviation < at->deviation))
            ++at;
        rows_.insert(at, Ranked<Record>{candidate, deviation});
        if (rows_.size() > kRunnersUpCount)
            rows_.pop_back();
    }
    const std::vector<Ranked<Record>>& rows() const& { return rows_; }
    std::vector<Ranked<Record>> rows() && { return std::move(rows_); }

private:
    double start_;
    std::vector<Ranked<Record>> rows_;
};

// Mutable state of one calculation that the searches carry from point to point.
struct CalculationState {
    WallProperties wall;
    ShellCoefficients coef;
};

// di = 10 … 150, do = di + 10 … 200, tw = 20 … 100; keeps the pair whose last
// passing tw has the smallest |(Ureq − Ucal)/Ucal| below 10 (earlier pair on ties).
// A search that its progress hook stopped returns nothing and sets `stop`.
struct SearchStop {
    bool stopped = false;
    int done = 0, total = 0;  // outer rows finished, of all
};

std::optional<DesignRecord> designSearch(const CaseConstants& c, CalculationState& state, DesignSearch kind,
                                         SearchStats* stats = nullptr, RunnersUp<DesignRecord>* runnersUp = nullptr,
                                         const SearchProgress& progress = {}, SearchStop* stop = nullptr);

// Inputs of rating mode as read from the fields.
struct RatingInputs {
    double mh = 0, Thi = 0, mc = 0, Tci = 0;
    double di = 0, do_ = 0;
    double Nb = 0, n = 0, Lt = 0, lambdaW = 0;
    Arrangement arrangement = Arrangement::Aligned;
};

RatingInputs ratingInputs(const FieldTexts& fields, Arrangement arrangement);

// One step of the rating search at hot outlet Tho: the heat balance, ΔTm, the mean
// temperatures and the geometry into `c`, and the hot and cold lookups, which keep
// c's previous properties outside the table. Returns Tco.
double ratingStep(const RatingInputs& in, int Tho, CaseConstants& c);

// The rating search's case at hot outlet Tho: its steps replayed from the first Tho,
// so that the lookups keep what they kept in the search.
CaseConstants ratingCaseAt(const RatingInputs& in, int Tho);

struct RatingRecord {
    double Ureq, Ucal, A, tw, Qcal, dTm, Tco, Tho, Nus, Res, Nut, Ret, Qd;
};

// Tho = 20 … 80, tw = 20 … 100; keeps the Tho whose last passing tw has the
// smallest |(Qd − Qcal)/Qcal| below 100 (lower Tho on ties).
std::optional<RatingRecord> ratingSearch(const RatingInputs& in, SearchStats* stats = nullptr,
                                         RunnersUp<RatingRecord>* runnersUp = nullptr,
                                         const SearchProgress& progress = {}, SearchStop* stop = nullptr);

// The outcome of rating mode without what a collecting click gathers: the field
// writes of the best record, or empty texts.
Outcome ratingOutcome(const std::optional<RatingRecord>& best);

// The best record of a search: a candidate replaces it only when its
// deviation is strictly smaller than the best so far (which starts at the
// mode's start deviation); a nan deviation never is, and on equal deviations
// the earlier candidate stays.
template <class Record>
class BestRecord {
public:
    explicit BestRecord(double startDeviation) : deviation_(startDeviation) {}
    bool offer(double deviation, const Record& candidate)
    {
        if (!(deviation < deviation_))
            return false;
        deviation_ = deviation;
        best_ = candidate;
        return true;
    }
    const std::optional<Record>& best() const { return best_; }
    double deviation() const { return deviation_; }

private:
    double deviation_;
    std::optional<Record> best_;
};

// A search's candidate offered to its best record (counted when it takes the place)
// and to the runners-up, when they are kept.
template <class Record>
void offerCandidate(double deviation, const Record& candidate, BestRecord<Record>& best, RunnersUp<Record>* runnersUp,
                    SearchStats& count)
{
    if (best.offer(deviation, candidate))
        ++count.bestUpdates;
    if (runnersUp)
        runnersUp->offer(deviation, candidate);
}

// The outcome of runFields without collecting (request.h), with a choice of
// design search (the benchmark and the equivalence test run both).
Outcome calculateWith(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth, DesignSearch kind,
                      const SearchProgress& progress = {});

// The outcome of a click whose search `stop` tells was stopped.
Outcome stoppedOutcome(const SearchStop& stop);

}  // namespace second
