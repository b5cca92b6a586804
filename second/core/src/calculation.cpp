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

void write(Outcome& out, int id, double value) { out.writes.push_back({id, writeField(value)}); }
void blank(Outcome& out, std::initializer_list<int> ids)
{
    for (int id : ids)
        out.writes.push_back({id, std::string()});
}

void design(const FieldTexts& fields, Arrangement arrangement, int clientWidth, DesignSearch kind,
            const SearchProgress& progress, Outcome& out)
{
    const CaseConstants c = designCase(fields, arrangement);
    CalculationState state;
    SearchStop stop;
    const auto best = designSearch(c, state, kind, nullptr, nullptr, progress, &stop);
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
    write(out, 1000, c.mh);
    write(out, 1006, c.Qd);
    write(out, 1007, c.dTm);

    if (best) {
        write(out, 1033, best->Ureq);
        write(out, 1025, best->Ucal);
        write(out, 1024, best->A);
        write(out, 1044, best->tw);
        write(out, 1020, best->di);
        write(out, 1021, best->do_);
        write(out, 1032, best->Nus);
        write(out, 1030, best->Res);
        write(out, 1031, best->Nut);
        write(out, 1029, best->Ret);
        // Shell volume V = Ds² L 0.785 and compactness A/V.
        const double V = best->Ds * best->Ds * c.Lm * kQuarterPi;
        write(out, 1087, V);
        write(out, 1089, best->A / V);
        // Loss values: tube-side mass velocity, shell side 0.0104 L [(mc/3600)/As]².
        const double dim = best->di * 0.001;
        const double Gt = (c.mh / 3600) / (kQuarterPi * c.nHalf * (dim * dim));
        const double shellVelocity = (c.mc / 3600) / best->As;
        const double Ps = kShellLossFactor * c.Lm * (shellVelocity * shellVelocity);
        write(out, 1085, Gt);
        write(out, 1086, Ps);
    } else {
        blank(out, {1033, 1025, 1024, 1044, 1020, 1021, 1032, 1030, 1031, 1029, 1087, 1089, 1085, 1086});
        out.noSolution = true;
    }
    out.drawing = tubeSheetDrawing(c.z, c.arrangement, clientWidth);
    return out;
}

Outcome ratingOutcome(const std::optional<RatingRecord>& best)
{
    Outcome out;
    if (best) {
        write(out, 1033, best->Ureq);
        write(out, 1025, best->Ucal);
        write(out, 1024, best->A);
        write(out, 1044, best->tw);
        write(out, 1006, best->Qcal);
        write(out, 1007, best->dTm);
        write(out, 1005, best->Tco);
        write(out, 1002, best->Tho);
        write(out, 1032, best->Nus);
        write(out, 1030, best->Res);
        write(out, 1031, best->Nut);
        write(out, 1029, best->Ret);
    } else {
        blank(out, {1033, 1025, 1024, 1044, 1006, 1007, 1005, 1002, 1032, 1030, 1031, 1029});
        out.noSolution = true;
    }
    return out;
}

Outcome stoppedOutcome(const SearchStop& stop)
{
    Outcome out;
    out.stopped = true;
    out.rowsDone = stop.done;
    out.rowsTotal = stop.total;
    return out;
}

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

double valueOf(const FieldTexts& fields, int id)
{
    const auto it = fields.find(id);
    return it == fields.end() ? 0.0 : readField(it->second);
}

// "冷出口 95 ℃": caption, value as read and unit of a field.
std::string quoted(const FieldTexts& fields, int id)
{
    const FieldInfo& f = *findField(id);
    std::string text = std::string(f.caption) + " " + writeField(valueOf(fields, id));
    if (*f.unit)
        text += std::string(" ") + f.unit;
    return text;
}

}  // namespace

std::string noSolutionCause(const FieldTexts& fields, Mode mode)
{
    const auto v = [&](int id) { return valueOf(fields, id); };
    const auto q = [&](int id) { return quoted(fields, id); };
    // Each rule: the inputs contradict a heat exchanger whatever the tubes.
    if (mode == Mode::Design) {
        if (v(1005) >= v(1001))
            return q(1005) + " 不低于" + q(1001);
        if (v(1002) <= v(1004))
            return q(1002) + " 不高于" + q(1004);
        if (v(1002) >= v(1001))
            return q(1002) + " 不低于" + q(1001);
        if (v(1005) <= v(1004))
            return q(1005) + " 不高于" + q(1004);
        for (int id : {1003, 1022, 1023})
            if (v(id) <= 0)
                return q(id) + " 不大于 0";
    } else if (mode == Mode::Rating) {
        if (v(1004) >= v(1001))
            return q(1004) + " 不低于" + q(1001);
        for (int id : {1000, 1003, 1020, 1022, 1023})
            if (v(id) <= 0)
                return q(id) + " 不大于 0";
        if (v(1021) <= v(1020))
            return q(1021) + " 不大于" + q(1020);
    }
    return "";
}

}  // namespace second
