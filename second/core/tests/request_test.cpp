// The one request entry: field numbers read as the dialog numbers them, an unknown
// name refused, the same writes with and without collecting.
#include <gtest/gtest.h>

#include "cases.h"
#include "second/exchanger.h"
#include "second/request.h"

namespace second_tests {
namespace {

std::vector<FieldSetting> named(const FieldTexts& fields)
{
    std::vector<FieldSetting> out;
    for (const auto& [id, text] : fields)
        out.emplace_back(std::to_string(id), text);
    return out;
}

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
        const Outcome click = runFields(c.fields, c.mode, Arrangement::Aligned, 726);
        Request request{named(c.fields), c.mode, Arrangement::Aligned, 726, {}};
        const Outcome plain = runRequest(request).value();
        expectSameOutcome(plain, click);
        EXPECT_TRUE(plain.reads.empty());
        request.options.collect = true;
        const Outcome full = runRequest(request).value();
        expectSameOutcome(full, click);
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
        ASSERT_FALSE(unhooked.writes.empty());

        std::vector<int> asked;
        request.options.progress = [&](int done, int total) {
            EXPECT_EQ(total, c.rows);
            asked.push_back(done);
            return true;
        };
        const Outcome hooked = runRequest(request).value();
        expectSameOutcome(hooked, unhooked);
        EXPECT_FALSE(hooked.stopped);
        EXPECT_EQ(runnersUpValues(hooked), runnersUpValues(unhooked));
        ASSERT_EQ(asked.size(), std::size_t(c.rows));
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(asked[std::size_t(i)], i);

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
    EXPECT_TRUE(literal.stopped);
    EXPECT_EQ(literal.rowsDone, 3);
    EXPECT_TRUE(literal.writes.empty());
}

TEST(Request, FieldNamesAreEditFieldNumbersWrittenPlainly)
{
    EXPECT_EQ(editFieldNumber("1001"), 1001);
    for (const char* bad : {"", "01001", "+1001", "1001 ", "1027", "9999", "10010", "mode", "1e3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(editFieldNumber(bad));
    }
    const auto reply =
        runRequest(Request{{{"1001", "80"}, {"1038", "设计"}}, Mode::Design, Arrangement::Aligned, 726, {}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().name, "1038");
}

}  // namespace
}  // namespace second_tests
