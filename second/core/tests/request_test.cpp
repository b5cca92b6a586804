// The one request entry: field numbers read as the dialog numbers them, an unknown
// name refused, the same writes with and without collecting.
#include <gtest/gtest.h>

#include "cases.h"
#include "second/exchanger.h"
#include "second/fields.h"
#include "second/request.h"
#include "second/sweep.h"

namespace second_tests {
namespace {

// Writes each numeric id as the decimal name a Request carries, in the iteration order of
// `fields`, so a request holds the same settings that runFields is given by number.
std::vector<FieldSetting> named(const FieldTexts& fields)
{
    std::vector<FieldSetting> out;
    for (const auto& [id, text] : fields)
        out.emplace_back(std::to_string(id), text);
    return out;
}

// Compares the writes by position, so their order counts too. The ASSERT on the sizes leaves this
// helper before `b.writes` could be indexed past its end, but it doesn't end the calling test.
// Reads, runners-up and the stop flag are left to the callers, as reads differ with collecting.
void expectSameOutcome(const Outcome& a, const Outcome& b)
{
    ASSERT_EQ(a.writes.size(), b.writes.size());
    for (std::size_t i = 0; i < a.writes.size(); ++i) {
        EXPECT_EQ(a.writes[i].id, b.writes[i].id);
        EXPECT_EQ(a.writes[i].text, b.writes[i].text);
    }
    EXPECT_EQ(a.drawing, b.drawing);
    EXPECT_EQ(a.noSolution, b.noSolution);
}

TEST(Request, BothModesGiveTheClickWithAndWithoutCollecting)
{
    const struct {
        const char* name;
        FieldTexts fields;
        Mode mode;
    } cases[] = {{"design", engineersCase(), Mode::Design},
                 {"rating", ratingCase(), Mode::Rating},
                 {"no mode item", engineersCase(), Mode::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The direct call by field numbers is the reference for both request runs below.
        const Outcome click = runFields(c.fields, c.mode, Arrangement::Aligned, 726);
        Request request{named(c.fields), c.mode, Arrangement::Aligned, 726, {}};
        const Outcome plain = runRequest(request).value();
        expectSameOutcome(plain, click);
        // Reads are gathered only on demand, so a run with default options has to leave them
        // empty.
        EXPECT_TRUE(plain.reads.empty());
        // The same request runs again with this one option changed, so a difference from the first
        // run can come only from collecting.
        request.options.collect = true;
        const Outcome full = runRequest(request).value();
        expectSameOutcome(full, click);
        // `click` ran without collecting, so the runners-up are checked against a direct run that
        // collects.
        EXPECT_EQ(runnersUpValues(full),
                  runnersUpValues(runFields(c.fields, c.mode, Arrangement::Aligned, 726, {.collect = true})));
    }
}

// The progress hook: asked once per outer row, in order; a hook that goes on changes
// no bit, one that stops ends the click with nothing written and no no-solution.
TEST(Request, TheProgressHookStopsTheSearchBetweenRowsAndOtherwiseChangesNothing)
{
    const struct {
        const char* name;
        FieldTexts fields;
        Mode mode;
        bool collect;
        // The total the hook must be told. It depends on the mode and not on collecting, which is
        // why both design cases share 141 and both rating cases 61.
        int rows;
    } cases[] = {{"design", engineersCase(), Mode::Design, false, 141},
                 {"design, collecting", engineersCase(), Mode::Design, true, 141},
                 {"rating", ratingCase(), Mode::Rating, false, 61},
                 {"rating, collecting", ratingCase(), Mode::Rating, true, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request{named(c.fields), c.mode, Arrangement::Aligned, 726, {}};
        request.options.collect = c.collect;
        const Outcome unhooked = runRequest(request).value();
        // Without this, two empty outcomes would compare equal below and prove nothing.
        ASSERT_FALSE(unhooked.writes.empty());

        std::vector<int> asked;
        // Holds `asked` by reference, which lasts for this pass of the loop. The stopping hooks
        // replace it before the request runs again.
        request.options.progress = [&](int done, int total) {
            EXPECT_EQ(total, c.rows);
            asked.push_back(done);
            return true;
        };
        const Outcome hooked = runRequest(request).value();
        expectSameOutcome(hooked, unhooked);
        EXPECT_FALSE(hooked.stopped);
        EXPECT_EQ(runnersUpValues(hooked), runnersUpValues(unhooked));
        // Has to hold before the loop indexes `asked`. With the loop it pins the calls to 0, 1, …
        // rows - 1: one before each row and none after the last.
        ASSERT_EQ(asked.size(), std::size_t(c.rows));
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(asked[std::size_t(i)], i);

        // The first row, one in the middle and the last one. With stopAt = 5 the hook agrees to 0
        // through 4 and refuses 5, so five rows are done; with 0 the first question already ends
        // the search.
        for (int stopAt : {0, 5, c.rows - 1}) {
            SCOPED_TRACE(stopAt);
            request.options.progress = [&](int done, int) { return done < stopAt; };
            const Outcome stopped = runRequest(request).value();
            EXPECT_TRUE(stopped.stopped);
            EXPECT_FALSE(stopped.noSolution);
            EXPECT_TRUE(stopped.writes.empty());
            EXPECT_FALSE(stopped.drawing);
            EXPECT_EQ(stopped.rowsDone, stopAt);
            EXPECT_EQ(stopped.rowsTotal, c.rows);
            EXPECT_TRUE(runnersUpValues(stopped).empty());
        }
    }
    // The literal design search stops at the same grain.
    const Outcome literal = calculateWith(engineersCase(), Mode::Design, Arrangement::Aligned, 726,
                                          DesignSearch::Literal, [](int done, int) { return done < 3; });
    // The hook agrees to 0, 1 and 2 and refuses 3, hence three finished rows.
    EXPECT_TRUE(literal.stopped);
    EXPECT_EQ(literal.rowsDone, 3);
    EXPECT_TRUE(literal.writes.empty());
}

TEST(Request, FieldNamesAreEditFieldNumbersWrittenPlainly)
{
    EXPECT_EQ(editFieldNumber("1001"), 1001);
    // Spelling alone doesn't decide: a leading zero, a sign, a trailing blank and an exponent are
    // refused, but so are 1027 and 9999, which are written plainly.
    for (const char* bad : {"", "01001", "+1001", "1001 ", "1027", "9999", "10010", "mode", "1e3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(editFieldNumber(bad));
    }
    const auto reply =
        runRequest(Request{{{"1001", "80"}, {"1038", "设计"}}, Mode::Design, Arrangement::Aligned, 726, {}});
    // The valid 1001 comes first, so the error has to name the second setting and not merely the
    // first one given.
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().name, "1038");
}

// A sweep's header: the first fault column by column (a repeat only where the front
// refuses it); a case's first bad word in header order; its request over the base.
TEST(SweepColumns, HeaderAndWordFaultsInColumnOrderAndTheRequestOfACase)
{
    using Kind = SweepHeaderError::Kind;
    struct Case {
        std::vector<std::string> header;
        bool refuseRepeated;
        Kind kind;
        std::string name;
    };
    // Settings given outside the header. A column naming either of them is AlsoFixed, whatever
    // `refuseRepeated` says.
    const std::vector<FieldSetting> fixed = {{"1002", "50"}, {"mode", "校核"}};
    // In the first case the repeat in column two is reported although column three holds the
    // unusable name x: the leftmost fault wins.
    const Case cases[] = {
        {{"1001", "1001", "x"}, true, Kind::Repeated, "1001"},
        {{"1001", "01001"}, false, Kind::NotAnInput, "01001"},
        {{"arrangement", "mode"}, false, Kind::AlsoFixed, "mode"},
        {{"1001", "1002"}, false, Kind::AlsoFixed, "1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.header));
        const auto read = SweepColumns::read(c.header, fixed, c.refuseRepeated);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().name, c.name);
    }

    const auto columns = SweepColumns::read({"arrangement", "1001", "mode"}, {{"1002", "50"}}, true);
    ASSERT_TRUE(columns.ok());
    // The x under 1001 passes, since only the arrangement and mode words are checked here and a
    // field's text is taken as it stands.
    EXPECT_TRUE(columns->check({"1017", "x", "none"}).ok());
    // Arrangement is the first column, so its word is the one reported.
    const auto bad = columns->check({"叉流", "x", "design"});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, SweepWordError::Kind::Arrangement);
    EXPECT_EQ(bad.error().word, "叉流");
    // An empty word doesn't mean "no mode"; that is spelled none, as in the accepted case above.
    EXPECT_EQ(columns->check({"1016", "x", ""}).error().kind, SweepWordError::Kind::Mode);

    Request base;
    base.fields = {{"1001", "1"}, {"1002", "50"}};
    base.clientWidth = 900;
    const Request request = columns->request(base, {"1017", "80", "校核"});
    // The case's 80 is appended behind the base's settings instead of replacing the 1, so 1001
    // stands twice, the base's value first.
    EXPECT_EQ(request.fields, (std::vector<FieldSetting>{{"1001", "1"}, {"1002", "50"}, {"1001", "80"}}));
    EXPECT_EQ(request.mode, Mode::Rating);
    EXPECT_EQ(request.arrangement, Arrangement::Staggered);
    EXPECT_EQ(request.clientWidth, 900);

    const auto header = columns->outputHeader();
    // Three input columns, one more, a column for each written field, and the warning at the end.
    EXPECT_EQ(header.size(), 3 + 1 + fieldsWritten().size() + 1);
    EXPECT_EQ(header.back(), "warning");
    Outcome outcome;
    EXPECT_EQ(sweepWarning(outcome, "s"), "");
    outcome.noSolution = true;
    EXPECT_EQ(sweepWarning(outcome, "s"), "no-solution");
    // Cleared before `stopped` is set, so each flag is tested alone; the text for a stopped case
    // is the one the caller passes in.
    outcome.noSolution = false;
    outcome.stopped = true;
    EXPECT_EQ(sweepWarning(outcome, "s"), "s");
}

}  // namespace
}  // namespace second_tests
