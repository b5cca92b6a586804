// One click of "计算": read the fields, run the design or rating search, and
// list the field writes (and, after a design, the tube-sheet drawing).
#include "second/calculation.h"

#include "second/exchanger.h"
#include "second/field_text.h"
#include "second/schematic.h"

namespace second {
namespace {

double field(const FieldTexts& fields, int id) {
    const auto it = fields.find(id);
    return it == fields.end() ? 0.0 : readField(it->second);
}

void write(Outcome& out, int id, double value) { out.writes.push_back({id, writeField(value)}); }
void blank(Outcome& out, std::initializer_list<int> ids) {
    for (int id : ids) out.writes.push_back({id, std::string()});
}

void design(const FieldTexts& fields, Arrangement arrangement, int clientWidth, DesignSearch kind,
            Outcome& out) {
    const double Thi = field(fields, 1001);
    const double Tho = field(fields, 1002);
    const double mc = field(fields, 1003);
    const double Tci = field(fields, 1004);
    const double Tco = field(fields, 1005);

    // Heat balance: the duty from the cold stream, the hot flow that gives it up.
    CaseConstants c;
    c.mc = mc;
    c.Qd = (Tco - Tci) * mc * kKgPerHourToWattPerK;
    c.mh = c.Qd * 3600 / (Thi - Tho) * kInverseCp;
    c.dTm = meanTemperatureDifference(Thi, Tho, Tci, Tco);
    write(out, 1000, c.mh);
    write(out, 1006, c.Qd);
    write(out, 1007, c.dTm);

    c.Nb = field(fields, 1026);
    c.n = field(fields, 1023);
    const double Lt = field(fields, 1022);
    c.Lm = Lt * 0.001;
    c.nHalf = c.n / 2;
    c.z = rowNumber(c.n);
    c.lambdaW = field(fields, 1028);
    c.g = rowFactor(c.z);
    c.arrangement = arrangement;

    c.Thm = (Thi + Tho) / 2;
    c.Tcm = (Tci + Tco) / 2;
    lookupHot(c.Thm, c.hot);
    lookupCold(c.Tcm, c.cold);

    CalculationState state;
    const std::optional<DesignRecord> best = designSearch(c, state, kind);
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
        const double shellVelocity = (mc / 3600) / best->As;
        const double Ps = kShellLossFactor * c.Lm * (shellVelocity * shellVelocity);
        write(out, 1085, Gt);
        write(out, 1086, Ps);
    } else {
        blank(out, {1033, 1025, 1024, 1044, 1020, 1021, 1032, 1030, 1031, 1029, 1087, 1089, 1085, 1086});
        out.noSolution = true;
    }
    out.drawing = tubeSheetDrawing(c.z, arrangement, clientWidth);
}

void rating(const FieldTexts& fields, Arrangement arrangement, Outcome& out) {
    RatingInputs in;
    in.mh = field(fields, 1000);
    in.Thi = field(fields, 1001);
    in.mc = field(fields, 1003);
    in.Tci = field(fields, 1004);
    in.di = field(fields, 1020);
    in.do_ = field(fields, 1021);
    in.Nb = field(fields, 1026);
    in.n = field(fields, 1023);
    in.Lt = field(fields, 1022);
    in.lambdaW = field(fields, 1028);
    in.arrangement = arrangement;

    const std::optional<RatingRecord> best = ratingSearch(in);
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
}

}  // namespace

Outcome calculateWith(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth,
                      DesignSearch kind) {
    Outcome out;
    if (mode == Mode::Design) design(fields, arrangement, clientWidth, kind, out);
    else if (mode == Mode::Rating) rating(fields, arrangement, out);
    return out;
}

Outcome calculate(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth) {
    return calculateWith(fields, mode, arrangement, clientWidth, DesignSearch::Fast);
}

const char* noSolutionMessage() {
    return "没有任何搜索点在满足壁温校核的同时给出可用的偏差，未能得到计算结果。";
}

}  // namespace second
