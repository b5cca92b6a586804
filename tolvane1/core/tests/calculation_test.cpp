#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "tolvane1/calculation.h"
#include "tolvane1/request.h"

namespace tolvane1 {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

Writes writesOf(const Outcome& o)
{
    Writes w;
    for (const FieldWrite& f : o.writes)
        w.emplace_back(f.field, f.text);
    return w;
}

std::vector<std::string> fieldsOf(const Outcome& o)
{
    std::vector<std::string> names;
    for (const FieldWrite& f : o.writes)
        names.push_back(f.field);
    return names;
}

double valueOf(const Outcome& o, const std::string& field) { return std::strtod(textOf(o, field).c_str(), nullptr); }

const std::vector<std::string> kEqualOrder = {"txtR1_ping", "txtR2_ping", "txtQ1",   "txtQ_rate", "txtt01",
                                              "Txtt02",     "txtt03",     "txtQ_lv", "txtt1",     "txtt2",
                                              "txtt3",      "txtt1p",     "txtt2p",  "txtt3p",    "txtt_out"};
const std::vector<std::string> kCoolingOrder = {"txtR1_ping", "txtR2_ping", "txtQ1",  "txtQ_lv", "txtQ_rate",
                                                "txtt_out",   "txtt01",     "Txtt02", "txtt03",  "txtt1",
                                                "txtt2",      "txtt3",      "txtt1p", "txtt2p",  "txtt3p"};

std::vector<std::string> firstFields(const std::vector<std::string>& order, std::size_t n)
{
    return {order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(EqualTemperature, RealisticCase)
{
    // Cross-checked by hand: ln(31/21)/0.07756 + ln(37/31)/0.20011 = 5.906 m·K/W, so
    // Q = (281.18 - 37.91) * 100 * 6.28318 / 5.906 = 25880 W; per metre Q/100;
    // H = 10 * 3141.59 * 0.2² * 0.615 * 1.047 * 300 / 4 = 60687 W, so the rate is 42.65 %.
    // The outside film carries 13.02 * π * 0.37 * (37.91 - 20) = 271 W/m, within the
    // march's 1 K tolerance of the 258.8 W/m through the layers.
    const Outcome o = runFields(CalculationKind::EqualTemperature, realisticCase());
    ASSERT_FALSE(o.fault);
    const Writes expected = {
        {"txtR1_ping", ".07756"},
        {"txtR2_ping", ".20011"},
        {"txtQ1", "25881.6"},
        {"txtQ_rate", "258.816"},
        {"txtt01", "281.18"},
        {"Txtt02", "74.39"},
        {"txtt03", "37.91"},
        {"txtQ_lv", "42.648"},
        {"txtt1", ""},
        {"txtt2", ""},
        {"txtt3", ""},
        {"txtt1p", ""},
        {"txtt2p", ""},
        {"txtt3p", ""},
        {"txtt_out", ""},
    };
    EXPECT_EQ(writesOf(o), expected);
}

TEST(CoolingPipe, RealisticCase)
{
    // Cross-checked by hand: the air leaves at 200.71 °C, where rho = 0.7435 and
    // cp = 1.0264; Q = 10 * 3141.59 * 0.04 / 4 * (1.047 * 0.615 * 300 - 1.0264 * 0.7435
    // * 200.71) = 314.159 * (193.17 - 153.17) = 12.5 kW, per metre Q/100, rate Q/60687.
    // The inlet end repeats the equal-temperature figures (same march at 300 °C).
    const Outcome o = runFields(CalculationKind::CoolingPipe, realisticCase());
    ASSERT_FALSE(o.fault);
    const Writes expected = {
        {"txtR1_ping", ".07192"}, {"txtR2_ping", ".19964"}, {"txtQ1", "12483.55"}, {"txtQ_lv", "20.571"},
        {"txtQ_rate", "124.84"},  {"txtt_out", "200.71"},   {"txtt01", "281.18"},  {"Txtt02", "74.39"},
        {"txtt03", "37.91"},      {"txtt1", "191.83"},      {"txtt2", "51.95"},    {"txtt3", "30.82"},
        {"txtt1p", "236.51"},     {"txtt2p", "63.17"},      {"txtt3p", "34.37"},
    };
    EXPECT_EQ(writesOf(o), expected);
}

enum class Mode { Equal, Cooling };

Outcome run(Mode mode, const FieldTexts& in)
{
    return mode == Mode::Equal ? runFields(CalculationKind::EqualTemperature, in)
                               : runFields(CalculationKind::CoolingPipe, in);
}

struct StopCase {
    const char* name;
    Mode mode;
    std::vector<std::pair<std::string FieldTexts::*, const char*>> edits;
    FaultKind kind;
    const char* field;  // input field of the fault, "" for a step of the calculation
    const char* message;
    std::size_t writesBefore;  // fields written before the stop, in the calculation's order
};

FieldTexts edited(const StopCase& c)
{
    FieldTexts in = realisticCase();
    for (const auto& [member, text] : c.edits)
        in.*member = text;
    return in;
}

// clang-format off
const StopCase kStopCases[] = {
    // Input faults: at the field, in reading order, before anything is written.
    {"empty inlet", Mode::Equal, {{&FieldTexts::Txttin, ""}}, FaultKind::TypeMismatch, "Txttin",
     "类型不匹配：热空气进口温度（℃）", 0},
    {"inlet too big for a single", Mode::Cooling, {{&FieldTexts::Txttin, "1e39"}}, FaultKind::Overflow, "Txttin",
     "溢出：热空气进口温度（℃）", 0},
    {"length too big for a double", Mode::Equal, {{&FieldTexts::txtL1, "1e400"}}, FaultKind::Overflow, "txtL1",
     "溢出：管道的长度（m）", 0},
    {"wind read before velocity", Mode::Equal, {{&FieldTexts::txtu, "fast"}, {&FieldTexts::txtw, "x"}},
     FaultKind::TypeMismatch, "txtw", "类型不匹配：外界环境风速度（m/s）", 0},
    {"outer thickness", Mode::Cooling, {{&FieldTexts::txtb2, "3cm"}}, FaultKind::TypeMismatch, "txtb2",
     "类型不匹配：外保温层厚度（m）", 0},
    {"velocity at the Reynolds number", Mode::Equal, {{&FieldTexts::txtu, ""}}, FaultKind::TypeMismatch, "txtu",
     "类型不匹配：管内热空气流速（m/s）", 0},
    {"velocity at the first segment", Mode::Cooling, {{&FieldTexts::txtu, "1,5"}}, FaultKind::TypeMismatch, "txtu",
     "类型不匹配：管内热空气流速（m/s）", 0},
    {"velocity at Q when no segment runs", Mode::Cooling, {{&FieldTexts::txtu, "-"}, {&FieldTexts::txtL1, "0.3"}},
     FaultKind::TypeMismatch, "txtu", "类型不匹配：管内热空气流速（m/s）", 2},
    {"velocity overflow", Mode::Equal, {{&FieldTexts::txtu, "1e999"}}, FaultKind::Overflow, "txtu",
     "溢出：管内热空气流速（m/s）", 0},
    // Arithmetic faults of the model.
    {"no air flow", Mode::Equal, {{&FieldTexts::txtu, "0"}}, FaultKind::DivisionByZero, "", "计算中出现除数为零", 0},
    {"no bore", Mode::Cooling, {{&FieldTexts::txtd1, "0"}}, FaultKind::InvalidOperation, "", "计算中出现无效的运算", 0},
    {"negative wind", Mode::Equal, {{&FieldTexts::txtw, "-1"}}, FaultKind::InvalidOperation, "",
     "计算中出现无效的运算", 0},
    {"negative velocity", Mode::Cooling, {{&FieldTexts::txtu, "-10"}}, FaultKind::InvalidOperation, "",
     "计算中出现无效的运算", 0},
    {"Reynolds number beyond a single", Mode::Equal, {{&FieldTexts::txtu, "1e300"}}, FaultKind::Overflow, "",
     "计算中出现溢出", 0},
    {"length beyond a single in the segment walk", Mode::Cooling, {{&FieldTexts::txtL1, "1e39"}}, FaultKind::Overflow,
     "", "计算中出现溢出", 0},
    {"bare pipe: no layer resistance", Mode::Equal, {{&FieldTexts::txtb1, "0"}, {&FieldTexts::txtb2, "0"}},
     FaultKind::DivisionByZero, "", "计算中出现除数为零", 0},
    // Stops while writing: the fields before the failing one keep their new texts.
    {"zero length (equal)", Mode::Equal, {{&FieldTexts::txtL1, "0"}}, FaultKind::InvalidOperation, "",
     "计算中出现无效的运算", 3},
    {"zero inlet (equal)", Mode::Equal, {{&FieldTexts::Txttin, "0"}}, FaultKind::DivisionByZero, "",
     "计算中出现除数为零", 7},
    {"zero length (cooling)", Mode::Cooling, {{&FieldTexts::txtL1, "0"}}, FaultKind::InvalidOperation, "",
     "计算中出现无效的运算", 4},
    {"zero inlet (cooling)", Mode::Cooling, {{&FieldTexts::Txttin, "0"}, {&FieldTexts::txtL1, "2"}},
     FaultKind::DivisionByZero, "", "计算中出现除数为零", 3},
    {"zero inlet and length (cooling)", Mode::Cooling, {{&FieldTexts::Txttin, "0"}, {&FieldTexts::txtL1, "0"}},
     FaultKind::InvalidOperation, "", "计算中出现无效的运算", 3},
};
// clang-format on

TEST(CalculationStops, AtTheFirstFaultKeepingEarlierWrites)
{
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.mode, edited(c));
        ASSERT_TRUE(o.fault);
        EXPECT_STREQ(faultKindName(o.fault->kind), faultKindName(c.kind));
        EXPECT_EQ(o.fault->field, c.field);
        EXPECT_EQ(o.fault->message, c.message);
        EXPECT_EQ(fieldsOf(o), firstFields(c.mode == Mode::Equal ? kEqualOrder : kCoolingOrder, c.writesBefore));
    }
}

TEST(CalculationStops, WritesBeforeAStopCarryTheirValues)
{
    // L = 0 in the equal-temperature calculation: conductivities and a zero loss, then
    // Q / L = 0 / 0.
    FieldTexts in = realisticCase();
    in.txtL1 = "0";
    const Outcome o = runFields(CalculationKind::EqualTemperature, in);
    const Outcome full = runFields(CalculationKind::EqualTemperature, realisticCase());
    EXPECT_EQ(textOf(o, "txtR1_ping"), textOf(full, "txtR1_ping"));
    EXPECT_EQ(textOf(o, "txtR2_ping"), textOf(full, "txtR2_ping"));
    EXPECT_EQ(textOf(o, "txtQ1"), ".");
}

TEST(CalculationInputs, SpellingsAndOddValuesThatRun)
{
    // Full-width digits and blanks, a length too big for a single (double in this
    // calculation), a wind of -0, a typed outer material that matches no entry.
    FieldTexts in = realisticCase();
    in.Txttin = "３００";
    in.txtu = " 10 ";
    in.txtw = "-0";
    in.txtL1 = "1e39";
    in.Combo1 = "";
    EXPECT_FALSE(runFields(CalculationKind::EqualTemperature, in).fault);
    in.Combo2 = "保温材料石棉(580) ";
    const Outcome typed = runFields(CalculationKind::EqualTemperature, in);
    in.Combo2 = "保温材料石棉(470)";
    const Outcome third = runFields(CalculationKind::EqualTemperature, in);
    EXPECT_EQ(writesOf(typed), writesOf(third));

    // A negative wind is never looked at when no segment runs.
    FieldTexts shortPipe = realisticCase();
    shortPipe.txtw = "-1";
    shortPipe.txtL1 = "0.4";
    EXPECT_FALSE(runFields(CalculationKind::CoolingPipe, shortPipe).fault);
}

TEST(CoolingPipe, ShorterThanOneSegment)
{
    // No segment: every march quantity is still 0, so the conductivities are the laws
    // at 0 °C halved (silicate 0.042 / 2; asbestos 0.2325, 0.1965, 0.154 halved) and no
    // heat is lost.
    const struct {
        const char* combo2;
        const char* r2;
    } codes[] = {{"保温材料石棉(700)", ".11625"}, {"保温材料石棉(580)", ".09825"}, {"", ".077"}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.combo2);
        FieldTexts in = realisticCase();
        in.txtL1 = "0.3";
        in.Combo2 = c.combo2;
        const Outcome o = runFields(CalculationKind::CoolingPipe, in);
        ASSERT_FALSE(o.fault);
        const Writes expected = {
            {"txtR1_ping", ".021"}, {"txtR2_ping", c.r2}, {"txtQ1", "."},  {"txtQ_lv", "."}, {"txtQ_rate", "."},
            {"txtt_out", "300."},   {"txtt01", "."},      {"Txtt02", "."}, {"txtt03", "."},  {"txtt1", "."},
            {"txtt2", "."},         {"txtt3", "."},       {"txtt1p", "."}, {"txtt2p", "."},  {"txtt3p", "."},
        };
        EXPECT_EQ(writesOf(o), expected);
    }
}

TEST(CoolingPipe, OneSegmentAgreesWithTheEqualTemperatureCalculation)
{
    // L = 0.7 m: one march at the inlet temperature, the same march the equal-temperature
    // calculation runs, so the conductivities and the inlet-end temperatures agree.
    FieldTexts in = realisticCase();
    in.txtL1 = "0.7";
    const Outcome cooling = runFields(CalculationKind::CoolingPipe, in);
    const Outcome equal = runFields(CalculationKind::EqualTemperature, in);
    ASSERT_FALSE(cooling.fault);
    ASSERT_FALSE(equal.fault);
    for (const char* field : {"txtR1_ping", "txtR2_ping", "txtt01", "Txtt02", "txtt03"})
        EXPECT_EQ(textOf(cooling, field), textOf(equal, field)) << field;
}

TEST(CoolingPipe, SegmentsAndProgress)
{
    // 10.3 m walks 20 segments (10 m); the loss per metre still divides by 10.3 m.
    FieldTexts in = realisticCase();
    in.txtL1 = "10.3";
    std::vector<std::pair<long long, long long>> calls;
    const Outcome o = runFields(CalculationKind::CoolingPipe, in,
                                RequestOptions{[&](long long done, long long total) {
                                                   calls.emplace_back(done, total);
                                                   return true;
                                               },
                                               {}});
    ASSERT_FALSE(o.fault);
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls.front(), std::make_pair(1LL, 20LL));
    EXPECT_EQ(calls.back(), std::make_pair(20LL, 20LL));
    EXPECT_NEAR(valueOf(o, "txtQ_rate"), valueOf(o, "txtQ1") / 10.3, 0.006);
}

TEST(CoolingPipe, CancelStopsWithoutWriting)
{
    int calls = 0;
    const Outcome o = runFields(CalculationKind::CoolingPipe, realisticCase(),
                                RequestOptions{[&](long long done, long long total) {
                                                   ++calls;
                                                   EXPECT_EQ(total, 200);
                                                   return done < 3;
                                               },
                                               {}});
    ASSERT_TRUE(o.fault);
    EXPECT_EQ(o.fault->kind, FaultKind::Cancelled);
    EXPECT_STREQ(faultKindName(o.fault->kind), "cancelled");
    EXPECT_EQ(o.fault->message, "计算已取消");
    EXPECT_TRUE(o.fault->field.empty());
    EXPECT_TRUE(o.writes.empty());
    EXPECT_EQ(calls, 3);
}

TEST(CoolingPipe, BarePipeRuns)
{
    FieldTexts in = realisticCase();
    in.txtb1 = "0";
    in.txtb2 = "0";
    in.txtL1 = "10";
    const Outcome o = runFields(CalculationKind::CoolingPipe, in);
    ASSERT_FALSE(o.fault);
    EXPECT_EQ(fieldsOf(o), kCoolingOrder);
    EXPECT_FALSE(textOf(o, "txtR1_ping").empty());
    EXPECT_FALSE(textOf(o, "txtR2_ping").empty());
    // Without insulation the air loses far more than the 259 W/m of the insulated pipe.
    EXPECT_GT(valueOf(o, "txtQ_rate"), 500.0);
}

TEST(CoolingPipe, AmbientAtOrAboveTheAir)
{
    FieldTexts in = realisticCase();
    in.txtL1 = "1";
    in.txtTw = "300";
    const Outcome same = runFields(CalculationKind::CoolingPipe, in);
    ASSERT_FALSE(same.fault);
    EXPECT_EQ(textOf(same, "txtt_out"), "300.");
    EXPECT_EQ(textOf(same, "txtQ1"), ".");

    // Warmer outside: the air warms, Q is negative (every march runs all its passes).
    in.txtTw = "400";
    const Outcome warm = runFields(CalculationKind::CoolingPipe, in);
    ASSERT_FALSE(warm.fault);
    EXPECT_GT(valueOf(warm, "txtt_out"), 300.0);
    EXPECT_LT(valueOf(warm, "txtt_out"), 400.0);
    EXPECT_LT(valueOf(warm, "txtQ1"), 0.0);
}

// Properties of the realistic case and its neighbours.
TEST(HeatLossProperties, TemperaturesFallFromTheAirToTheOutside)
{
    const Outcome equal = runFields(CalculationKind::EqualTemperature, realisticCase());
    const Outcome cooling = runFields(CalculationKind::CoolingPipe, realisticCase());
    for (const Outcome* o : {&equal, &cooling}) {
        EXPECT_GT(300.0, valueOf(*o, "txtt01"));
        EXPECT_GT(valueOf(*o, "txtt01"), valueOf(*o, "Txtt02"));
        EXPECT_GT(valueOf(*o, "Txtt02"), valueOf(*o, "txtt03"));
        EXPECT_GT(valueOf(*o, "txtt03"), 20.0);
    }
    const double tOut = valueOf(cooling, "txtt_out");
    EXPECT_GT(valueOf(cooling, "txtt1"), valueOf(cooling, "txtt2"));
    EXPECT_GT(valueOf(cooling, "txtt2"), valueOf(cooling, "txtt3"));
    EXPECT_GT(valueOf(cooling, "txtt3"), 20.0);
    EXPECT_LT(valueOf(cooling, "txtt1"), tOut + 10.0);  // the last segment starts 0.5 m before the end
    EXPECT_GT(tOut, 20.0);
    EXPECT_LT(tOut, 300.0);
    // The cooling air loses less than air held at 300 °C all along.
    EXPECT_LT(valueOf(cooling, "txtQ1"), valueOf(equal, "txtQ1"));
}

TEST(HeatLossProperties, MoreOuterInsulationNeverLosesMore)
{
    double previousEqual = 1e300, previousCooling = 1e300;
    for (const char* b2 : {"0", "0.01", "0.02", "0.03", "0.05", "0.08", "0.12", "0.2"}) {
        SCOPED_TRACE(b2);
        FieldTexts in = realisticCase();
        in.txtb2 = b2;
        in.txtL1 = "20";
        const Outcome equal = runFields(CalculationKind::EqualTemperature, in);
        const Outcome cooling = runFields(CalculationKind::CoolingPipe, in);
        ASSERT_FALSE(equal.fault);
        ASSERT_FALSE(cooling.fault);
        EXPECT_LE(valueOf(equal, "txtQ1"), previousEqual);
        EXPECT_LE(valueOf(cooling, "txtQ1"), previousCooling);
        previousEqual = valueOf(equal, "txtQ1");
        previousCooling = valueOf(cooling, "txtQ1");
        const double tOut = valueOf(cooling, "txtt_out");
        EXPECT_GT(tOut, 20.0);
        EXPECT_LT(tOut, 300.0);
    }
}

}  // namespace
}  // namespace tolvane1
