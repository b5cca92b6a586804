// The calculations at the edges of their use: a process whose C library writes a
// decimal comma, air that cools below the air table, and a pipe long enough for the
// air to reach the ambient.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "comma_locale.h"
#include "tolvane1/air_table.h"
#include "tolvane1/calculation.h"
#include "tolvane1/number_text.h"
#include "tolvane1/request.h"

namespace tolvane1 {
namespace {

// Result texts are "-"?digits"."digits with '.' whatever the locale: read them so.
double valueOf(const Outcome& o, const std::string& field)
{
    const auto r = readDoubleText(textOf(o, field));
    EXPECT_TRUE(r.ok()) << field;
    return r ? *r : 0.0;
}

// A small pipe that cools its air quickly: 50 mm bore, 3 mm steel, 20 mm silicate
// under 10 mm of asbestos (580), air at 1 m/s, wind 3 m/s.
FieldTexts smallPipe(const char* tin, const char* ta, const char* length)
{
    return {tin, ta, "1", "3", length, "0.05", "0.003", "0.02", "0.01", "保温材料硅酸铝", "保温材料石棉(580)"};
}

void expectSameOutcome(const Outcome& a, const Outcome& b)
{
    ASSERT_EQ(a.writes.size(), b.writes.size());
    for (std::size_t i = 0; i < a.writes.size(); ++i) {
        EXPECT_EQ(a.writes[i].field, b.writes[i].field);
        EXPECT_EQ(a.writes[i].text, b.writes[i].text) << a.writes[i].field;
    }
    ASSERT_EQ(a.fault.has_value(), b.fault.has_value());
    if (a.fault) {
        EXPECT_EQ(a.fault->kind, b.fault->kind);
        EXPECT_EQ(a.fault->message, b.fault->message);
    }
}

TEST(DecimalCommaLocale, CalculationsReadAndWriteAsInTheCLocale)
{
    // The window's toolkit sets the C library locale from the environment; a German or
    // Russian desktop writes 1,5. Field texts keep '.', results are written with '.'.
    const std::vector<FieldTexts> cases = {
        {"300", "20", "10", "3", "100", "0.2", "0.005", "0.05", "0.03", "保温材料硅酸铝", "保温材料石棉(580)"},
        {"３００．５", " 2e1 ", "1E1", "3.", "10.3", ".2", "5e-3", "０", "0.03", "", ""},
        {"300", "20", "10", "3", "1,5", "0.2", "0.005", "0.05", "0.03", "", ""},  // a comma is no number
    };
    std::vector<Outcome> equalInC, coolingInC;
    for (const FieldTexts& in : cases) {
        equalInC.push_back(runFields(CalculationKind::EqualTemperature, in));
        coolingInC.push_back(runFields(CalculationKind::CoolingPipe, in));
    }
    ASSERT_FALSE(equalInC[0].fault);
    ASSERT_FALSE(coolingInC[1].fault);
    ASSERT_TRUE(equalInC[2].fault);
    EXPECT_EQ(equalInC[2].fault->field, "txtL1");

    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set (package locales)";
    ASSERT_EQ(std::atof("1,5"), 1.5);  // the locale is in force
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameOutcome(runFields(CalculationKind::EqualTemperature, cases[i]), equalInC[i]);
        expectSameOutcome(runFields(CalculationKind::CoolingPipe, cases[i]), coolingInC[i]);
    }
    EXPECT_EQ(formatNumber(-1234.5678, kPattern3), "-1234.568");
    EXPECT_EQ(readSingleText("0.05").value(), static_cast<double>(0.05f));
}

TEST(CoolingPipe, AirCoolsBelowTheAirTable)
{
    // Air at -40 °C in -70 °C surroundings falls below the table's -50 °C row part-way
    // along; its properties continue the -40…-50 °C line and the calculation goes on.
    const Outcome o = runFields(CalculationKind::CoolingPipe, smallPipe("-40", "-70", "20"));
    ASSERT_FALSE(o.fault) << o.fault->message;
    const double tOut = valueOf(o, "txtt_out");
    EXPECT_LT(tOut, -50.0);
    EXPECT_GT(tOut, -70.0);
    // At the inlet and at the outlet the temperatures fall from the air outwards and
    // stay above the ambient; heat leaves the pipe.
    EXPECT_GT(-40.0, valueOf(o, "txtt01"));
    EXPECT_GT(valueOf(o, "txtt01"), valueOf(o, "Txtt02"));
    EXPECT_GT(valueOf(o, "Txtt02"), valueOf(o, "txtt03"));
    EXPECT_GT(valueOf(o, "txtt03"), -70.0);
    EXPECT_GT(tOut, valueOf(o, "txtt1"));
    EXPECT_GT(valueOf(o, "txtt1"), valueOf(o, "txtt2"));
    EXPECT_GT(valueOf(o, "txtt2"), valueOf(o, "txtt3"));
    EXPECT_GT(valueOf(o, "txtt3"), -70.0);
    EXPECT_GT(valueOf(o, "txtQ1"), 0.0);
    // The figures of this calculation, which the lines below -50 °C decide.
    EXPECT_EQ(textOf(o, "txtt_out"), "-64.17");
    EXPECT_EQ(textOf(o, "txtQ1"), "94.1");
    EXPECT_EQ(textOf(o, "txtR1_ping"), ".02953");
}

TEST(CoolingPipe, LongPipeOutletApproachesTheAmbient)
{
    // 200 °C air in 20 °C surroundings: the outlet falls towards 20 °C and never below;
    // once it is there a longer pipe loses nothing more. (Near the ambient the marches
    // no longer meet their balance and run their budgets; they stay bounded and finish.)
    double previous = 200.0;
    Outcome last;
    for (const char* length : {"10", "30", "60", "100"}) {
        SCOPED_TRACE(length);
        last = runFields(CalculationKind::CoolingPipe, smallPipe("200", "20", length));
        ASSERT_FALSE(last.fault) << last.fault->message;
        const double tOut = valueOf(last, "txtt_out");
        EXPECT_LE(tOut, previous);
        EXPECT_GE(tOut, 20.0);
        previous = tOut;
    }
    EXPECT_EQ(textOf(last, "txtt_out"), "20.");

    // All the heat the air carried above the ambient's is lost:
    // loss rate = (1 - cp(20) rho(20) 20 / (cp(200) rho(200) 200)) · 100 per cent.
    const AirProperties in = lookupAirProperties(200.0f);
    const AirProperties out = lookupAirProperties(20.0f);
    const double limit = (1.0 - (double(out.cp) * out.rho * 20.0) / (double(in.cp) * in.rho * 200.0)) * 100.0;
    EXPECT_NEAR(valueOf(last, "txtQ_lv"), limit, 0.002);
}

}  // namespace
}  // namespace tolvane1
