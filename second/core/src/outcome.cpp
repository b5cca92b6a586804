/*
 * Runs one calculation and gathers what a record of it needs: the texts as read, the search
 * counts, the best point, the runners-up and the film and wall values at that point. collectClick
 * picks the design or the rating search by mode, and either one builds its Outcome from local
 * results once it knows the search was not stopped. The best point's detail is worked out after
 * the search, from the case constants and the winning record.
 */
#include "second/outcome.h"

#include "collect.h"
#include "second/fields.h"

namespace second {
namespace {

// Entries follow the order of fieldsRead(mode). A field missing from the map is read as empty
// text, so it still gets its entry.
std::vector<FieldRead> readsOf(const FieldTexts& fields, Mode mode)
{
    std::vector<FieldRead> reads;
    for (int id : fieldsRead(mode)) {
        const auto it = fields.find(id);
        const std::string text = it == fields.end() ? std::string() : it->second;
        reads.push_back({id, text, readingOf(text)});
    }
    return reads;
}

// Film coefficients and the wall check at a point, as the search formed them.
void filmsAndWall(const CaseConstants& c, double di, double do_, BestPointDetail& d)
{
    // Diameters arrive in millimetres, while the film functions are given metres. Nut, Nus and tw
    // must already be in d, and both film coefficients must be formed before wallCheck uses them.
    d.ht = tubeFilm(c, d.Nut, di * kMetresPerMillimetre);
    d.hs = shellFilm(c, d.Nus, do_ * kMetresPerMillimetre);
    const WallCheck check = wallCheck(c, d.ht, d.hs, di, do_, d.tw);
    d.twc = check.twc;
    d.wallDeviation = check.deviation;
}

// What the record shows of the best point of either search: the means, both sides'
// water, the wall row, Re and Nu, the film coefficients and the wall check.
template <class Record>
BestPointDetail bestPointDetail(const CaseConstants& c, const Record& b, double di, double do_)
{
    BestPointDetail d;
    d.Thm = c.Thm;
    d.Tcm = c.Tcm;
    d.tw = b.tw;
    d.hot = c.hot;
    d.cold = c.cold;
    d.wall = wallRowAt(static_cast<int>(b.tw));
    d.Ret = b.Ret;
    d.Nut = b.Nut;
    d.Res = b.Res;
    d.Nus = b.Nus;
    filmsAndWall(c, di, do_, d);
    return d;
}

// A stopped search leaves nothing of itself in the outcome: no best point, no
// counts, no runners-up.
Outcome design(const FieldTexts& fields, Arrangement arrangement, int clientWidth, const SearchProgress& progress)
{
    const CaseConstants c = designCase(fields, arrangement);
    CalculationState state;
    SearchStats stats;
    RunnersUp<DesignRecord> runnersUp(kDesignStartDeviation);
    SearchStop stop;
    const auto best = designSearch(c, state, DesignSearch::Fast, &stats, &runnersUp, progress, &stop);
    if (stop.stopped)
        return stoppedOutcome(stop);
    Outcome out = designOutcome(c, best, clientWidth);
    // Stored after designOutcome, because that call supplies the whole Outcome and counts set
    // earlier would be overwritten.
    out.stats = stats;
    out.designBest = best;
    out.designRunnersUp = std::move(runnersUp).rows();
    if (best)
        out.detail = bestPointDetail(c, *best, best->di, best->do_);
    return out;
}

Outcome rating(const FieldTexts& fields, Arrangement arrangement, const SearchProgress& progress)
{
    const RatingInputs in = ratingInputs(fields, arrangement);
    SearchStats stats;
    RunnersUp<RatingRecord> runnersUp(kRatingStartDeviation);
    SearchStop stop;
    const auto best = ratingSearch(in, &stats, &runnersUp, progress, &stop);
    if (stop.stopped)
        return stoppedOutcome(stop);
    Outcome out = ratingOutcome(best);
    out.stats = stats;
    out.ratingBest = best;
    out.ratingRunnersUp = std::move(runnersUp).rows();
    // Design has one set of constants for the whole search. Here they depend on the hot outlet
    // temperature, so they are formed again for the winning Tho.
    if (best)
        out.detail = bestPointDetail(ratingCaseAt(in, static_cast<int>(best->Tho)), *best, in.di, in.do_);
    return out;
}

}  // namespace

Outcome collectClick(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth,
                     const SearchProgress& progress)
{
    Outcome out;
    if (mode == Mode::Design)
        out = design(fields, arrangement, clientWidth, progress);
    else if (mode == Mode::Rating)
        out = rating(fields, arrangement, progress);
    // Must follow the branches, since design and rating replace out as a whole. A stopped search
    // and Mode::None pass here too, so their texts are also kept.
    out.reads = readsOf(fields, mode);
    return out;
}

// Goes by r.mode, which runFields sets after collectClick has returned. The order of the values
// must match the column headings in runnersUpSection; another mode gives an empty list.
std::vector<std::vector<double>> runnersUpValues(const Outcome& r)
{
    std::vector<std::vector<double>> rows;
    if (r.mode == Mode::Design)
        for (const auto& row : r.designRunnersUp)
            rows.push_back(
                {row.record.di, row.record.do_, row.record.tw, row.record.Ucal, row.record.Ureq, row.deviation});
    else if (r.mode == Mode::Rating)
        for (const auto& row : r.ratingRunnersUp)
            rows.push_back({row.record.Tho, row.record.tw, row.record.Qcal, row.record.Qd, row.deviation});
    return rows;
}

}  // namespace second
