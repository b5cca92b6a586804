#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "second/calculation.h"
#include "second/field_text.h"
#include "second/request.h"
#include "second/schematic.h"

namespace {

using namespace second;
using namespace second_tests;

std::vector<int> ids(const Outcome& o)
{
    std::vector<int> v;
    for (const FieldWrite& w : o.writes)
        v.push_back(w.id);
    return v;
}

// The value written to a field, read back as the dialog would show it.
double shown(const Outcome& o, int id)
{
    for (const FieldWrite& w : o.writes)
        if (w.id == id)
            return std::stod(w.text);
    ADD_FAILURE() << "no write to " << id;
    return std::nan("");
}

// Relative agreement at the ten significant digits of the field texts.
void expectClose(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 2e-9 * std::fabs(expected)) << what;
}

// Log-mean temperature difference of counterflow times the correction factor
// F of one shell pass and two tube passes, in its usual cold-side form.
double correctedLmtd(double Thi, double Tho, double Tci, double Tco)
{
    const double lmtd = ((Thi - Tco) - (Tho - Tci)) / std::log((Thi - Tco) / (Tho - Tci));
    const double R = (Thi - Tho) / (Tco - Tci), P = (Tco - Tci) / (Thi - Tci);
    const double S = std::sqrt(R * R + 1);
    const double F =
        S / (R - 1) * std::log((1 - P) / (1 - P * R)) / std::log((2 - P * (R + 1 - S)) / (2 - P * (R + 1 + S)));
    return F * lmtd;
}

const std::vector<int> kDesignOrder = {1000, 1006, 1007, 1033, 1025, 1024, 1044, 1020, 1021,
                                       1032, 1030, 1031, 1029, 1087, 1089, 1085, 1086};
const std::vector<int> kRatingOrder = {1033, 1025, 1024, 1044, 1006, 1007, 1005, 1002, 1032, 1030, 1031, 1029};

TEST(Calculation, NoModeDoesNothing)
{
    const Outcome o = runFields(engineersCase(), Mode::None, Arrangement::Aligned, 726);
    EXPECT_TRUE(o.writes.empty());
    EXPECT_FALSE(o.drawing.has_value());
    EXPECT_FALSE(o.noSolution);
}

TEST(Calculation, DesignOfAnEngineersCase)
{
    const Outcome o = runFields(engineersCase(), Mode::Design, Arrangement::Aligned, 726);
    ASSERT_FALSE(o.noSolution);
    EXPECT_EQ(ids(o), kDesignOrder);

    // Heat balance: the cold stream takes up 20000 kg/h × 20 K × 4200/3600 W.
    EXPECT_EQ(text(o, 1006), "466666.6667");
    EXPECT_EQ(text(o, 1000), "13333.33333");  // mh × 30 K = mc × 20 K
    expectClose(shown(o, 1000) * (80 - 50), 20000.0 * (40 - 20), "hot flow");
    expectClose(shown(o, 1007), correctedLmtd(80, 50, 20, 40), "mean temperature difference");
    EXPECT_GT(shown(o, 1007), 30.0);  // below the counterflow value, above the smaller end difference
    EXPECT_LT(shown(o, 1007), 10 / std::log(4.0 / 3.0));

    // The chosen point: whole-millimetre tubes and a whole wall temperature.
    const double di = shown(o, 1020), dout = shown(o, 1021), tw = shown(o, 1044);
    EXPECT_EQ(di, 31.0);
    EXPECT_EQ(dout, 70.0);
    EXPECT_EQ(tw, 33.0);
    EXPECT_GE(dout, di + 10);
    EXPECT_GT(tw, 20.0 + 5);  // the wall lies between the cold (30 °C) and hot (65 °C) means
    EXPECT_LT(tw, 65.0);

    // Area of 100 tubes of 3 m: A = 1.57 L do n; Ureq = Qd / ΔTm / A.
    const double dom = dout * 0.001, L = 3.0, n = 100;
    const double A = shown(o, 1024);
    expectClose(A, 1.57 * L * dom * n, "area");
    expectClose(shown(o, 1033), shown(o, 1006) / shown(o, 1007) / A, "required coefficient");
    EXPECT_LT(std::fabs(shown(o, 1033) - shown(o, 1025)) / shown(o, 1025), 1e-4);

    // Shell of z = 7 rows: Ds = 2 do (1.25 (z − 1) + 2); V = Ds² L 0.785.
    const double Ds = 2 * dom * (1.25 * 6 + 2);
    const double V = Ds * Ds * L * 0.785;
    expectClose(shown(o, 1087), V, "volume");
    expectClose(shown(o, 1089), A / V, "compactness");
    // Loss values: Gt = (mh/3600)/(0.785 n/2 di²); Ps = 0.0104 L [(mc/3600)/As]²,
    // As = (Ds − 2 z do) L/(Nb + 1).
    const double dim = di * 0.001;
    expectClose(shown(o, 1085), (shown(o, 1000) / 3600) / (0.785 * 50 * dim * dim), "tube-side loss");
    const double As = (Ds - 2 * 7 * dom) * (L / 6);
    expectClose(shown(o, 1086), 0.0104 * L * std::pow(20000.0 / 3600 / As, 2), "shell-side loss");

    // Reynolds numbers: tube side from the hot flow at Thm = 65 °C, shell side at Tcm = 30 °C.
    const double nuHot = 0.478e-6, nuCold = 0.805e-6;
    expectClose(shown(o, 1029), (shown(o, 1000) / 3600 * 0.001) / (0.785 * 50 * dim * dim) * dim / nuHot, "Ret");
    expectClose(shown(o, 1030), (20000.0 / 3600 * 0.001) / As * dom / nuCold, "Res");

    // The drawing: 7 rows of the aligned triangle plus 4 extra tubes.
    ASSERT_TRUE(o.drawing.has_value());
    EXPECT_EQ(o.drawing->size(), 2u + 28 + 4);
    EXPECT_EQ(o.drawing->at(1).right - o.drawing->at(1).left, 2 * 190);
}

TEST(Calculation, StaggeredTubesChangeTheSearchButNotTheMeanDifference)
{
    const Outcome aligned = runFields(engineersCase(), Mode::Design, Arrangement::Aligned, 726);
    const Outcome staggered = runFields(engineersCase(), Mode::Design, Arrangement::Staggered, 726);
    for (int id : {1000, 1006, 1007})
        EXPECT_EQ(text(aligned, id), text(staggered, id)) << id;
    EXPECT_NE(text(aligned, 1032), text(staggered, 1032));
    EXPECT_EQ(text(staggered, 1020), "32");
    EXPECT_EQ(text(staggered, 1021), "69");
    EXPECT_NE(aligned.drawing, staggered.drawing);
}

TEST(Calculation, AllFieldsEmptyInDesignMode)
{
    const Outcome o = runFields({}, Mode::Design, Arrangement::Aligned, 726);
    // Qd = 0 × 0; mh and ΔTm are 0/0, whose negative sign is not shown.
    std::vector<FieldWrite> expected = {{1000, "nan"}, {1006, "0"}, {1007, "nan"}};
    for (int id : {1033, 1025, 1024, 1044, 1020, 1021, 1032, 1030, 1031, 1029, 1087, 1089, 1085, 1086})
        expected.push_back({id, ""});
    ASSERT_EQ(o.writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(o.writes[i].id, expected[i].id) << i;
        EXPECT_EQ(o.writes[i].text, expected[i].text) << o.writes[i].id;
    }
    EXPECT_TRUE(o.noSolution);
    // n = 0: z = 0, still drawn: the square and a quarter circle of radius 15.
    ASSERT_TRUE(o.drawing.has_value());
    EXPECT_EQ(*o.drawing, tubeSheetDrawing(0, Arrangement::Aligned, 726));
    EXPECT_EQ(o.drawing->size(), 2u);
}

TEST(Calculation, NoSolutionEmptiesTheBestRecordFields)
{
    // Without an arrangement no shell coefficients are chosen: Nus = 0, no
    // deviation below the start value.
    const Outcome design = runFields(engineersCase(), Mode::Design, Arrangement::None, 726);
    EXPECT_TRUE(design.noSolution);
    EXPECT_EQ(ids(design), kDesignOrder);
    EXPECT_EQ(text(design, 1006), "466666.6667");
    for (std::size_t i = 3; i < design.writes.size(); ++i)
        EXPECT_EQ(design.writes[i].text, "") << design.writes[i].id;
    ASSERT_TRUE(design.drawing.has_value());
    EXPECT_EQ(*design.drawing, tubeSheetDrawing(7, Arrangement::None, 726));

    // Rating with empty fields: nothing passes the wall check.
    const Outcome rating = runFields({}, Mode::Rating, Arrangement::Aligned, 726);
    EXPECT_TRUE(rating.noSolution);
    EXPECT_EQ(ids(rating), kRatingOrder);
    for (const FieldWrite& w : rating.writes)
        EXPECT_EQ(w.text, "") << w.id;
    EXPECT_FALSE(rating.drawing.has_value());

    const std::string message = noSolutionMessage();
    EXPECT_NE(message.find("壁温"), std::string::npos);
}

TEST(Calculation, RatingOfAnEngineersCase)
{
    FieldTexts fields = ratingCase();
    fields[1002] = fields[1005] = "999";  // outlets are not read in rating mode
    const Outcome o = runFields(fields, Mode::Rating, Arrangement::Aligned, 726);
    ASSERT_FALSE(o.noSolution);
    EXPECT_EQ(ids(o), kRatingOrder);
    EXPECT_FALSE(o.drawing.has_value());

    const double Tho = shown(o, 1002), Tco = shown(o, 1005), tw = shown(o, 1044);
    EXPECT_EQ(Tho, 45.0);
    EXPECT_EQ(Tho, std::floor(Tho));
    EXPECT_EQ(tw, std::floor(tw));
    // Heat balance of the two streams at the chosen outlet temperature.
    expectClose((Tco - 20) * 20000.0, (80 - Tho) * 13333.0, "cold outlet");
    expectClose(shown(o, 1007), correctedLmtd(80, Tho, 20, Tco), "mean temperature difference");
    // A = 1.57 L do n with the given tubes; Qcal = ΔTm Ucal A; Ureq A ΔTm = Qd.
    const double A = shown(o, 1024);
    expectClose(A, 1.57 * 3.0 * 0.032 * 100, "area");
    expectClose(shown(o, 1006), shown(o, 1007) * shown(o, 1025) * A, "transferred heat");
    const double Qd = 13333.0 * (80 - Tho) * 4200 / 3600;
    expectClose(shown(o, 1033) * A * shown(o, 1007), Qd, "required coefficient");
    EXPECT_LT(std::fabs(Qd - shown(o, 1006)) / shown(o, 1006), 0.02);
}

}  // namespace
