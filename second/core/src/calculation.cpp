// One click of "计算": read the fields, run the design or rating search, and
// list the field writes (and, after a design, the tube-sheet drawing).
#include "second/calculation.h"

#include "second/exchanger.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/outcome.h"
#include "second/schematic.h"

namespace second {
namespace {

// Turns one click into an ordered list of field writes. calculateWith picks the path by mode; each
// path builds its inputs from the field texts, runs its search and passes on either the best
// record or the stop. The outcome builders take a finished search result, so a caller that ran the
// search itself gets the same writes. noSolutionCause stands apart: it reads the texts again and
// looks for contradictory inputs.
void write(Outcome& out, int id, double value) { out.writes.push_back({id, writeField(value)}); }
// Writes empty text, which clears a field; writing the value 0 would show "0" and look like a
// result.
void blank(Outcome& out, std::initializer_list<int> ids)
{
    for (int id : ids)
        out.writes.push_back({id, std::string()});
}

void design(const FieldTexts& fields, Arrangement arrangement, int clientWidth, DesignSearch kind,
            const SearchProgress& progress, Outcome& out)
{
    const CaseConstants c = designCase(fields, arrangement);
    // Local to the click, so nothing the search leaves here reaches the next one.
    CalculationState state;
    SearchStop stop;
    const auto best = designSearch(c, state, kind, nullptr, nullptr, progress, &stop);
    // The stop is tested before `best`: an empty record from an interrupted search would otherwise
    // be reported as no solution.
    out = stop.stopped ? stoppedOutcome(stop) : designOutcome(c, best, clientWidth);
}

void rating(const FieldTexts& fields, Arrangement arrangement, const SearchProgress& progress, Outcome& out)
{
    SearchStop stop;
    const auto best = ratingSearch(ratingInputs(fields, arrangement), nullptr, nullptr, progress, &stop);
    out = stop.stopped ? stoppedOutcome(stop) : ratingOutcome(best);
}

}  // namespace

Outcome designOutcome(const CaseConstants& c, const std::optional<DesignRecord>& best, int clientWidth)
{
    Outcome out;
    // These three come from the case constants, not from the search, so they are written even when
    // no point was found.
    write(out, field::hotFlow, c.mh);
    write(out, field::duty, c.Qd);
    write(out, field::meanTemperatureDifference, c.dTm);

    if (best) {
        write(out, field::requiredCoefficient, best->Ureq);
        write(out, field::calculatedCoefficient, best->Ucal);
        write(out, field::area, best->A);
        write(out, field::wallTemperature, best->tw);
        write(out, field::innerDiameter, best->di);
        write(out, field::outerDiameter, best->do_);
        write(out, field::shellNusselt, best->Nus);
        write(out, field::shellReynolds, best->Res);
        write(out, field::tubeNusselt, best->Nut);
        write(out, field::tubeReynolds, best->Ret);
        // Shell volume V = Ds² L 0.785 and compactness A/V.
        const double V = best->Ds * best->Ds * c.Lm * kQuarterPi;
        // With Ds = 0.5 and L = 2, V = 0.25 · 2 · 0.785 = 0.3925 m³.
        write(out, field::volume, V);
        write(out, field::compactness, best->A / V);
        // Loss values: tube-side mass velocity, shell side 0.0104 L [(mc/3600)/As]².
        const double dim = best->di * kMetresPerMillimetre;
        // Mass flow in kg/s over the bore area of nHalf tubes. For 3600 kg/h, nHalf = 10 and di =
        // 20 mm: 1 / (0.785 · 10 · 0.0004) ≈ 318.5 kg/(m²·s).
        const double Gt = (c.mh / kSecondsPerHour) / (kQuarterPi * c.nHalf * (dim * dim));
        const double shellVelocity = (c.mc / kSecondsPerHour) / best->As;
        // With 7200 kg/h, As = 0.02 and L = 2, the flow per area is 100 and Ps = 0.0104 · 2 · 100²
        // = 208.
        const double Ps = kShellLossFactor * c.Lm * (shellVelocity * shellVelocity);
        write(out, field::tubeSideLoss, Gt);
        write(out, field::shellSideLoss, Ps);
    } else {
        // The same fields as the branch above, in the same order. A result added there must be
        // added here too, or its value from an earlier click would stay on show.
        blank(out, {field::requiredCoefficient, field::calculatedCoefficient, field::area, field::wallTemperature,
                    field::innerDiameter, field::outerDiameter, field::shellNusselt, field::shellReynolds,
                    field::tubeNusselt, field::tubeReynolds, field::volume, field::compactness, field::tubeSideLoss,
                    field::shellSideLoss});
        out.noSolution = true;
    }
    // Depends on the row number, arrangement and width, not on `best`, so a design without a
    // solution is drawn as well.
    out.drawing = tubeSheetDrawing(c.z, c.arrangement, clientWidth);
    return out;
}

// The outlet temperatures are results here but inputs in design mode, so these writes replace
// texts that a later design click would read. Without a record they are cleared, and then read as
// 0.
Outcome ratingOutcome(const std::optional<RatingRecord>& best)
{
    Outcome out;
    if (best) {
        write(out, field::requiredCoefficient, best->Ureq);
        write(out, field::calculatedCoefficient, best->Ucal);
        write(out, field::area, best->A);
        write(out, field::wallTemperature, best->tw);
        write(out, field::duty, best->Qcal);
        write(out, field::meanTemperatureDifference, best->dTm);
        write(out, field::coldOutlet, best->Tco);
        write(out, field::hotOutlet, best->Tho);
        write(out, field::shellNusselt, best->Nus);
        write(out, field::shellReynolds, best->Res);
        write(out, field::tubeNusselt, best->Nut);
        write(out, field::tubeReynolds, best->Ret);
    } else {
        blank(out, {field::requiredCoefficient, field::calculatedCoefficient, field::area, field::wallTemperature,
                    field::duty, field::meanTemperatureDifference, field::coldOutlet, field::hotOutlet,
                    field::shellNusselt, field::shellReynolds, field::tubeNusselt, field::tubeReynolds});
        out.noSolution = true;
    }
    return out;
}

// Leaves the write list empty and noSolution false, so the fields keep their texts.
Outcome stoppedOutcome(const SearchStop& stop)
{
    Outcome out;
    out.stopped = true;
    out.rowsDone = stop.done;
    out.rowsTotal = stop.total;
    return out;
}

// `kind` affects only design. With no mode selected the outcome stays default: no writes, no
// drawing, no warning flag.
Outcome calculateWith(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth, DesignSearch kind,
                      const SearchProgress& progress)
{
    Outcome out;
    if (mode == Mode::Design)
        design(fields, arrangement, clientWidth, kind, progress, out);
    else if (mode == Mode::Rating)
        rating(fields, arrangement, progress, out);
    return out;
}

const char* noSolutionMessage() { return "没有任何搜索点在满足壁温校核的同时给出可用的偏差，未能得到计算结果。"; }

namespace {

// A field that is absent counts as 0, just as an empty one does.
double valueOf(const FieldTexts& fields, int id)
{
    const auto it = fields.find(id);
    return it == fields.end() ? 0.0 : readField(it->second);
}

// "冷出口 95 ℃": caption, value as read and unit of a field.
std::string quoted(const FieldTexts& fields, int id)
{
    // findField gives nullptr for an unknown number, so `id` must be in kFields.
    const FieldInfo& f = *findField(id);
    std::string text = std::string(f.caption) + " " + writeField(valueOf(fields, id));
    // Fields without a unit, such as the tube count, get no trailing blank.
    if (*f.unit)
        text += std::string(" ") + f.unit;
    return text;
}

}  // namespace

// The first rule that matches gives the text, so their order matters. Equality counts as a
// contradiction: cold outlet 90 against hot inlet 90 is reported. An empty result means only that
// no rule matched, not that a solution exists.
std::string noSolutionCause(const FieldTexts& fields, Mode mode)
{
    const auto v = [&](int id) { return valueOf(fields, id); };
    const auto q = [&](int id) { return quoted(fields, id); };
    // Each rule: the inputs contradict a heat exchanger whatever the tubes.
    if (mode == Mode::Design) {
        if (v(field::coldOutlet) >= v(field::hotInlet))
            return q(field::coldOutlet) + " 不低于" + q(field::hotInlet);
        if (v(field::hotOutlet) <= v(field::coldInlet))
            return q(field::hotOutlet) + " 不高于" + q(field::coldInlet);
        if (v(field::hotOutlet) >= v(field::hotInlet))
            return q(field::hotOutlet) + " 不低于" + q(field::hotInlet);
        if (v(field::coldOutlet) <= v(field::coldInlet))
            return q(field::coldOutlet) + " 不高于" + q(field::coldInlet);
        // Hot flow and the diameters are left out because design writes them as results.
        for (int id : {field::coldFlow, field::tubeLength, field::tubeCount})
            if (v(id) <= 0)
                return q(id) + " 不大于 0";
    } else if (mode == Mode::Rating) {
        // Only the inlets are compared, since rating computes both outlets.
        if (v(field::coldInlet) >= v(field::hotInlet))
            return q(field::coldInlet) + " 不低于" + q(field::hotInlet);
        for (int id : {field::hotFlow, field::coldFlow, field::innerDiameter, field::tubeLength, field::tubeCount})
            if (v(id) <= 0)
                return q(id) + " 不大于 0";
        // The inner diameter is known to be positive by now, so this also catches an outer
        // diameter left empty.
        if (v(field::outerDiameter) <= v(field::innerDiameter))
            return q(field::outerDiameter) + " 不大于" + q(field::innerDiameter);
    }
    return "";
}

}  // namespace second
