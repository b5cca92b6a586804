// The one request entry: names read into their fields, an unknown name refused before
// anything runs, the options reach the calculation.
#include <gtest/gtest.h>

#include "cases.h"
#include "tolvane1/fields.h"
#include "tolvane1/request.h"
#include "tolvane1/sweep.h"

namespace tolvane1 {
namespace {

// Walks the input table and reads each text through its member pointer, so the list has one pair
// per input field in table order, with empty texts included.
std::vector<FieldSetting> namedFields(const FieldTexts& in)
{
    std::vector<FieldSetting> named;
    for (const InputFieldInfo& f : kInputFields)
        named.emplace_back(std::string(f.name), in.*(f.text));
    return named;
}

// Writes must match in order, field and text, while a fault is compared only by its presence. The
// fatal size check leaves this helper alone; the calling test carries on.
void expectSameOutcome(const Outcome& a, const Outcome& b)
{
    // Has to come first: the loop indexes both lists by the length of a, so a shorter b would be
    // read past its end.
    ASSERT_EQ(a.writes.size(), b.writes.size());
    for (std::size_t i = 0; i < a.writes.size(); ++i) {
        EXPECT_EQ(a.writes[i].field, b.writes[i].field);
        EXPECT_EQ(a.writes[i].text, b.writes[i].text);
    }
    EXPECT_EQ(a.fault.has_value(), b.fault.has_value());
}

TEST(Request, NamedInputsGiveTheClickOfBothCalculations)
{
    for (const CalculationKind kind : {CalculationKind::EqualTemperature, CalculationKind::CoolingPipe}) {
        SCOPED_TRACE(kind == CalculationKind::CoolingPipe ? "cooling" : "equal");
        const auto reply = runRequest(Request{kind, namedFields(realisticCase()), {}});
        const Outcome click = kind == CalculationKind::CoolingPipe
                                  ? runFields(CalculationKind::CoolingPipe, realisticCase())
                                  : runFields(CalculationKind::EqualTemperature, realisticCase());
        // Guards the dereference on the next line, since a refused request holds no outcome.
        ASSERT_TRUE(reply.ok());
        expectSameOutcome(*reply, click);
    }
}

TEST(Request, LaterNameOverridesAndMissingNamesAreEmpty)
{
    std::vector<FieldSetting> fields = namedFields(realisticCase());
    // Appended after the full list, so txtL1 is named twice and the later "50" has to win.
    fields.emplace_back("txtL1", "50");
    FieldTexts expected = realisticCase();
    expected.txtL1 = "50";
    expectSameOutcome(runRequest(Request{CalculationKind::CoolingPipe, fields, {}}).value(),
                      runFields(CalculationKind::CoolingPipe, expected));

    // Nothing named: every field empty, as in a fresh window.
    expectSameOutcome(runRequest(Request{CalculationKind::EqualTemperature, {}, {}}).value(),
                      runFields(CalculationKind::EqualTemperature, FieldTexts{}));
}

TEST(Request, UnknownNameIsRefusedBeforeAnythingRuns)
{
    bool ran = false;
    Request request{CalculationKind::CoolingPipe, namedFields(realisticCase()), {}};
    request.fields.emplace_back("txtQ1", "1");  // a result, not an input
    // The assignment's value is the return value, so a call would both set the flag and let the
    // run go on. The flag staying false therefore shows that no progress was reported.
    request.options.progress = [&](long long, long long) { return ran = true; };
    const auto reply = runRequest(request);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().name, "txtQ1");
    EXPECT_FALSE(ran);
}

TEST(Request, ProgressStopsTheCoolingRunAndSegmentsAreHandedOver)
{
    long long rows = 0;
    Request request{CalculationKind::CoolingPipe, namedFields(realisticCase()), {}};
    request.options.segment = [&](const SegmentRow&) { ++rows; };
    // Returning false asks the run to stop: done values up to 9 continue and 10 cancels. The ten
    // rows already handed over stay counted, but the outcome carries no writes.
    request.options.progress = [](long long done, long long) { return done < 10; };
    const Outcome o = runRequest(request).value();
    ASSERT_TRUE(o.fault);
    EXPECT_EQ(o.fault->kind, FaultKind::Cancelled);
    EXPECT_TRUE(o.writes.empty());
    EXPECT_EQ(rows, 10);
}

TEST(Request, CalculationNames)
{
    EXPECT_EQ(calculationFromName("equal"), CalculationKind::EqualTemperature);
    EXPECT_EQ(calculationFromName("cooling"), CalculationKind::CoolingPipe);
    // Names match by exact case, and an empty name gives no calculation rather than a default.
    EXPECT_FALSE(calculationFromName("Cooling"));
    EXPECT_FALSE(calculationFromName(""));
}

// A sweep's header: the first fault column by column (a repeat only where the front
// refuses it), then a missing mode column; a good header's request and row.
TEST(SweepColumns, HeaderFaultsInColumnOrderAndTheRowOfACase)
{
    using Kind = SweepHeaderError::Kind;
    struct Case {
        std::vector<std::string> header;
        bool refuseRepeated;
        Kind kind;
        std::string name;
    };
    // Stands for an input set once for the whole sweep; a column of the same name is then a fault,
    // as the third case shows.
    const std::vector<FieldSetting> fixed = {{"txtu", "10"}};
    // Several headers hold more than one fault, to pin which is reported. In the first, txtX
    // stands before the repeated mode and wins; in the second the repeat comes first. In the
    // third, repeats are allowed, so the second txtb2 passes and txtu is reported.
    const Case cases[] = {
        {{"txtX", "mode", "mode"}, true, Kind::NotAnInput, "txtX"},
        {{"mode", "mode", "txtX"}, true, Kind::Repeated, "mode"},
        {{"mode", "txtb2", "txtb2", "txtu"}, false, Kind::AlsoFixed, "txtu"},
        {{"txtQ1", "mode"}, false, Kind::NotAnInput, "txtQ1"},
        {{"txtb2"}, true, Kind::NoModeColumn, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.header));
        const auto read = SweepColumns::read(c.header, fixed, c.refuseRepeated);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().name, c.name);
    }

    const auto columns = SweepColumns::read({"txtb2", "mode"}, fixed, true);
    ASSERT_TRUE(columns.ok());
    EXPECT_EQ(columns->calculation({"0", "equal"}).value(), CalculationKind::EqualTemperature);
    EXPECT_EQ(columns->calculation({"0", "Equal"}).error().word, "Equal");
    const Request request = columns->request({"0.1", "cooling"}, CalculationKind::CoolingPipe);
    // Fixed settings come first, then the row's cells; the mode cell picks the calculation and
    // does not become a field.
    EXPECT_EQ(request.fields, (std::vector<FieldSetting>{{"txtu", "10"}, {"txtb2", "0.1"}}));
    const auto header = columns->outputHeader();
    // Two columns from the header, one fixed input, the result fields, then the error text.
    // Results therefore start at index 3.
    ASSERT_EQ(header.size(), 2 + 1 + kResultFields.size() + 1);
    EXPECT_EQ(header[3], kResultFields[0].name);
    EXPECT_EQ(header.back(), "error");
    // A result's last write counts; a write to no result field is no column.
    const auto row = columns->row({"0.1", "cooling"}, {{"txtQ1", "1"}, {"txtu", "9"}, {"txtQ1", "2"}}, "e");
    ASSERT_EQ(row.size(), header.size());
    // Holds the fixed input's own text: the write of "9" to txtu does not reach it.
    EXPECT_EQ(row[2], "10");
    // Three leading columns plus offset 2 is the third result field, where the second txtQ1 write
    // replaces "1".
    EXPECT_EQ(row[3 + 2], "2");
    EXPECT_EQ(row.back(), "e");
}

}  // namespace
}  // namespace tolvane1
