/*
 * Fills a Report in place for one calculation: first the texts of the fields the mode reads, then
 * the results of the design or rating search. Both searches write their counts and best point
 * straight into the report, so a stop has to clear them again. After a completed search the
 * runners-up and the outcome are stored, and the detail is added if there is a best point.
 */
#include "second/report.h"

#include "collect.h"
#include "second/fields.h"

namespace second {
namespace {

void readFields(Report& r)
{
    // Looks the field up without inserting it, so r.fields stays as given. A missing field is
    // recorded with empty text.
    for (int id : fieldsRead(r.mode)) {
        const auto it = r.fields.find(id);
        const std::string text = it == r.fields.end() ? std::string() : it->second;
        r.reads.push_back({id, text, readingOf(text)});
    }
}

// Film coefficients and the wall check at a point, as the search formed them.
void filmsAndWall(const CaseConstants& c, double di, double do_, BestPointDetail& d)
{
    // Millimetres become metres, so a 20 mm diameter is passed as 0.02. The wall check below takes
    // the diameters unconverted.
    d.ht = tubeFilm(c, d.Nut, di * 0.001);
    d.hs = shellFilm(c, d.Nus, do_ * 0.001);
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
    // Comes last because it reads Nut, Nus and tw back from d.
    filmsAndWall(c, di, do_, d);
    return d;
}

// A stopped search leaves the report with its outcome alone: no best point, no
// counts, no runners-up.
void stopped(Report& r, const SearchStop& stop)
{
    // The search was handed r.stats itself and its result was already assigned, so partial values
    // may be there. Runners-up and detail need no reset, as they are filled after the stop check.
    r.stats = {};
    r.designBest.reset();
    r.ratingBest.reset();
    r.outcome = stoppedOutcome(stop);
}

void design(Report& r, const SearchProgress& progress)
{
    const CaseConstants c = designCase(r.fields, r.arrangement);
    CalculationState state;
    RunnersUp<DesignRecord> runnersUp(kDesignStartDeviation);
    SearchStop stop;
    r.designBest = designSearch(c, state, DesignSearch::Fast, &r.stats, &runnersUp, progress, &stop);
    if (stop.stopped)
        return stopped(r, stop);
    // rows() is called on an rvalue, so runnersUp must not be used after this.
    r.designRunnersUp = std::move(runnersUp).rows();
    r.outcome = designOutcome(c, r.designBest, r.clientWidth);
    if (!r.designBest)
        return;
    const DesignRecord& b = *r.designBest;
    r.detail = bestPointDetail(c, b, b.di, b.do_);
}

void rating(Report& r, const SearchProgress& progress)
{
    const RatingInputs in = ratingInputs(r.fields, r.arrangement);
    RunnersUp<RatingRecord> runnersUp(kRatingStartDeviation);
    SearchStop stop;
    r.ratingBest = ratingSearch(in, &r.stats, &runnersUp, progress, &stop);
    if (stop.stopped)
        return stopped(r, stop);
    r.ratingRunnersUp = std::move(runnersUp).rows();
    r.outcome = ratingOutcome(r.ratingBest);
    if (!r.ratingBest)
        return;
    const RatingRecord& b = *r.ratingBest;
    // The constants depend on the hot outlet temperature, so they are formed for the winning one.
    // The diameters are inputs in rating and come from in, not from the record.
    r.detail = bestPointDetail(ratingCaseAt(in, static_cast<int>(b.Tho)), b, in.di, in.do_);
}

}  // namespace

void collectClick(Report& r, const SearchProgress& progress)
{
    // Done before the search, so the texts are there even if it is stopped or no mode is chosen.
    readFields(r);
    if (r.mode == Mode::Design)
        design(r, progress);
    else if (r.mode == Mode::Rating)
        rating(r, progress);
}

std::vector<std::vector<double>> runnersUpValues(const Report& r)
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
