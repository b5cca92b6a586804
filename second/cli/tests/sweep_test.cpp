// The batch tool's sweeps, case files, records and runners-up, run as the real program.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "common/csv.h"
#include "files.h"
#include "run_tool.h"
#include "second/case_file.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/request.h"

namespace {

using namespace second;
using Args = std::vector<std::string>;
namespace csv = common::csv;

// The build defines this macro as the path of the program; the tests start it as a separate
// process and see only its output, error text, exit code and files.
const std::string kTool = SECOND_CALC_PATH;

// The exchanger fixed for every case: 80 -> 50 °C hot, 20 -> 40 °C cold, 3 m,
// 100 tubes, 5 baffles, steel; for rating 13333 kg/h of hot water in 25/32 mm tubes.
const Args kFixed = {"1001=80", "1002=50", "1004=20",    "1005=40", "1022=3000", "1023=100",
                     "1026=5",  "1028=45", "1000=13333", "1020=25", "1021=32"};

// Splits each argument by position: four digits of field number, one '=', then the text, so
// "1001=80" becomes f[1001] = "80". An entry of kFixed with a shorter or longer number would be
// cut in the wrong place.
FieldTexts fixedFields()
{
    FieldTexts f;
    for (const std::string& a : kFixed)
        f[std::stoi(a.substr(0, 4))] = a.substr(5);
    return f;
}

// Expected values come from runFields called in this process with the same texts, so the test
// checks how the tool reads, orders and prints cases, not the physics.
TEST(BatchSweep, EachRecordIsTheClickOfItsCaseInInputOrder)
{
    // The blank line must yield no record, the quoted "2e4" must arrive without its quotes, and
    // the last case leaves the cold flow empty.
    const std::string input =
        "1003,mode,arrangement\n"
        "20000,设计,1016\n"
        "\n"
        "10000,设计,1017\n"
        "5000,校核,1016\n"
        "\"2e4\",none,none\n"
        ",设计,none\n";
    Args args = {"--csv", "--jobs", "1"};
    args.insert(args.end(), kFixed.begin(), kFixed.end());
    const ToolRun run = runTool(kTool, args, input);
    ASSERT_EQ(run.exitCode, 1) << run.err;  // a case without a solution
    EXPECT_EQ(run.err, "");

    const auto parsed = csv::parse(run.out);
    ASSERT_TRUE(parsed);
    const auto& records = *parsed;
    // Header plus five cases; the loop below reads records[k + 1] and relies on this count.
    ASSERT_EQ(records.size(), 6u);
    // Column order: the input's own columns, the fixed arguments as given, the fields a
    // calculation can write, then the warning.
    std::vector<std::string> header = {"1003", "mode", "arrangement"};
    for (const std::string& a : kFixed)
        header.push_back(a.substr(0, 4));
    for (int id : fieldsWritten())
        header.push_back(std::to_string(id));
    header.push_back("warning");
    EXPECT_EQ(records[0].fields, header);

    // Must stay in step with the lines of the input above, blank line left out: entry k is
    // compared with record k + 1.
    const struct {
        const char* mc;
        Mode mode;
        Arrangement arrangement;
    } cases[] = {{"20000", Mode::Design, Arrangement::Aligned},
                 {"10000", Mode::Design, Arrangement::Staggered},
                 {"5000", Mode::Rating, Arrangement::Aligned},
                 {"2e4", Mode::None, Arrangement::None},
                 {"", Mode::Design, Arrangement::None}};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        FieldTexts fields = fixedFields();
        fields[1003] = cases[k].mc;
        const Outcome o = runFields(fields, cases[k].mode, cases[k].arrangement, 726);
        const std::vector<std::string>& row = records[k + 1].fields;
        ASSERT_EQ(row.size(), header.size());
        EXPECT_EQ(row[0], cases[k].mc);
        for (std::size_t i = 0; i < kFixed.size(); ++i)
            EXPECT_EQ(row[3 + i], kFixed[i].substr(5));
        // The first result column: 3 input columns and 11 fixed ones put it at index 14.
        std::size_t column = 3 + kFixed.size();
        for (int id : fieldsWritten()) {
            // Stays empty when this case does not write the field, since the columns cover the
            // written fields of both modes; if a field is written twice, the last text counts.
            std::string expected;
            for (const FieldWrite& w : o.writes)
                if (w.id == id)
                    expected = w.text;
            EXPECT_EQ(row[column++], expected) << id;
        }
        EXPECT_EQ(row.back(), o.noSolution ? "no-solution" : "");
    }

    // All threads give the same bytes; --bom puts the mark in front.
    args[2] = "4";
    // Compared with the one-job run above, so cases that finish out of turn must still be printed
    // in input order.
    EXPECT_EQ(runTool(kTool, args, input).out, run.out);
    args.push_back("--bom");
    EXPECT_EQ(runTool(kTool, args, input).out, "\xEF\xBB\xBF" + run.out);
}

TEST(BatchSweep, MalformedInputIsAUsageErrorBeforeAnyCase)
{
    // Each entry has one fault, in the input or between the input and the extra arguments. In the
    // bad mode and short record entries a well-formed record comes first, so a fault further down
    // must be found too.
    const struct {
        const char* name;
        std::string input;
        Args extra;
    } cases[] = {
        {"unclosed quote", "1003\n\"20000\n", {}},
        {"text after a closing quote", "1003\n\"2\"0\n", {}},
        {"unknown column", "1003,1027\n1,2\n", {}},
        {"repeated column", "1003,1003\n1,2\n", {}},
        {"column also fixed", "1003\n1\n", {"1003=5"}},
        {"mode fixed and a column", "mode\n设计\n", {"mode=校核"}},
        {"bad mode value", "1003,mode\n1,设计\n2,design\n", {}},
        {"bad arrangement value", "arrangement\n1016\n顺流\n", {}},
        {"short record", "1003,1004\n1,2\n3\n", {}},
        {"no header", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = {"--csv"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        expectUsageError(runTool(kTool, args, c.input), "second-calc");
    }
    // The input of these runs is well formed, so the refusal can come only from the arguments.
    for (const Args& args : {Args{"--csv", "--jobs", "0"}, Args{"--csv", "--record", "x.html"},
                             Args{"--csv", "--runners-up"}, Args{"--bom"}, Args{"--jobs=2"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args, "1003\n1\n");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
    }
}

TEST(BatchCase, ACaseFileStartsTheCaseAndLaterArgumentsOverrideIt)
{
    // Mode and arrangement differ from the defaults of Case, so a file that was ignored would show
    // in the result.
    Case c;
    c.fields = fixedFields();
    c.fields[1003] = "20000";
    c.mode = Mode::Rating;
    c.arrangement = Arrangement::Staggered;
    ScratchDir scratch;
    const std::string path = scratch.path("case.scase");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(path, std::ios::binary) << writeCase(c).value();

    // Field 1003 is given three times: 1 before the file, 20000 in it, 15000 after it. The last
    // one wins, mode likewise turns from rating to design, and the arrangement remains the file's.
    FieldTexts expectedFields = c.fields;
    expectedFields[1003] = "15000";
    const Outcome expected = runFields(expectedFields, Mode::Design, Arrangement::Staggered, 726);
    const ToolRun run = runTool(kTool, {"1003=1", "--case", path, "1003=15000", "mode=设计"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, cli::outcomeLines(expected));

    // A bad file is a usage error naming its line; nothing runs.
    std::ofstream(path, std::ios::binary) << "# second case 1\n1001=80\nmode=design\n";
    const ToolRun bad = runTool(kTool, {"--case", path});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("第 3 行"), std::string::npos) << bad.err;
    const ToolRun missing = runTool(kTool, {"--case", path + ".none"});
    EXPECT_EQ(missing.exitCode, 2);

    // A fixed input before --case is overridden by the file: the sweep neither runs
    // nor echoes it.
    std::ofstream(path, std::ios::binary) << writeCase(c).value();
    Args sweep = {"--csv", "1001=60", "--case", path, "mode=设计"};
    const ToolRun swept = runTool(kTool, sweep, "1003\n15000\n");
    ASSERT_EQ(swept.exitCode, 0) << swept.err;
    EXPECT_EQ(swept.out.substr(0, swept.out.find('\n')).find("1001"), std::string::npos) << swept.out;
    const std::string row = swept.out.substr(swept.out.find('\n') + 1);
    // Cuts the row at its second comma, leaving the swept column and the mode given after the
    // file.
    EXPECT_EQ(row.substr(0, row.find(',', row.find(',') + 1)), "15000,设计") << row;
    FieldTexts ranFields = c.fields;
    ranFields[1003] = "15000";
    const Outcome ran = runFields(ranFields, Mode::Design, Arrangement::Staggered, 726);
    ASSERT_FALSE(ran.writes.empty());
    // The commas on both sides make the text match a whole column, not part of a longer number.
    // The expected run uses the file's 80 for field 1001, not the earlier 60.
    EXPECT_NE(row.find("," + ran.writes.front().text + ","), std::string::npos) << row;
}

TEST(BatchRecord, RunnersUpFollowTheLinesAndTheRecordHoldsTheFieldTexts)
{
    ScratchDir scratch;
    const std::string record = scratch.path("record.html");
    // No mode or arrangement is given, so the tool's defaults must agree with the design mode and
    // aligned arrangement passed to runFields below.
    Args args = kFixed;
    args.insert(args.end(), {"1003=20000", "--runners-up", "--record", record});
    const ToolRun run = runTool(kTool, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    FieldTexts fields = fixedFields();
    fields[1003] = "20000";
    const Outcome collected = runFields(fields, Mode::Design, Arrangement::Aligned, 726, {.collect = true});
    EXPECT_EQ(run.out, cli::outcomeLines(collected) + cli::runnerUpLines(collected));
    // The first runner-up is the point the fields show.
    const std::size_t first = run.out.find("runner-up=1 ");
    // The space after the 1 keeps the search from matching runner-up=10.
    ASSERT_NE(first, std::string::npos);
    // The last number is the relative gap of the two before it: (447.2327168 - 447.2289765) /
    // 447.2289765 is about 8.3633e-06.
    EXPECT_EQ(run.out.substr(first, run.out.find('\n', first) - first),
              "runner-up=1 31 70 33 447.2327168 447.2289765 8.363311429e-06");
    // Design mode replaces the diameters given as 25 and 32 with those it found.
    EXPECT_NE(run.out.find("1020=31\n1021=70\n"), std::string::npos);
    EXPECT_NE(run.out.find("runner-up=10 "), std::string::npos);

    const std::string html = readFile(record);
    // Looks for the whole table row, so caption, number and text must belong together.
    for (const FieldWrite& w : collected.writes)
        EXPECT_NE(html.find("<tr><td>" + std::string(findField(w.id)->caption) + "</td><td>" + std::to_string(w.id) +
                            "</td><td class=\"num\">" + w.text + "</td>"),
                  std::string::npos)
            << w.id;

    // Rating runners-up: hot outlet temperatures.
    Args rating = kFixed;
    rating.insert(rating.end(), {"1003=5000", "mode=校核", "--runners-up"});
    const ToolRun r = runTool(kTool, rating);
    // The outlet given as 50 is replaced by the search's own result, which the first runner-up
    // must repeat.
    EXPECT_NE(r.out.find("1002=62\n"), std::string::npos);
    EXPECT_NE(r.out.find("runner-up=1 62 51 "), std::string::npos) << r.out;

    // A record that cannot be written fails without a half-written file.
    const ToolRun unwritable = runTool(kTool, {"--record", "/nonexistent-dir/r.html"});
    // A failed write shares exit code 2 with usage errors; code 1 is kept for a case without a
    // solution.
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

}  // namespace
