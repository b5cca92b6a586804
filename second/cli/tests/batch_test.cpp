// The batch tool: its command line, its printing, and runs of the real program whose
// printed lines must equal the calculation's outcome for the same case.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "common/version.h"
#include "files.h"
#include "run_tool.h"

namespace {

using namespace second;
using Args = std::vector<std::string>;

// The path comes from a macro set at build time. Tests using it start the program as a separate
// process, while the others call the functions directly.
const std::string kTool = SECOND_CALC_PATH;

// --- command line -----------------------------------------------------------

TEST(BatchCommandLine, DefaultsAreTheStartUpState)
{
    const auto parsed = cli::parseCommandLine({});
    ASSERT_TRUE(parsed.ok());
    const auto& command = *parsed;
    EXPECT_FALSE(command.help);
    // Fields that were not given are absent from the map, not present with empty texts.
    EXPECT_TRUE(command.fields.empty());
    EXPECT_EQ(command.mode, Mode::Design);
    EXPECT_EQ(command.arrangement, Arrangement::Aligned);
    // Written as a number and not as the constant, so a changed default is noticed here.
    EXPECT_EQ(command.clientWidth, 726);
}

TEST(BatchCommandLine, AcceptsFieldsModesArrangementsAndWidths)
{
    // One accepted command line and the complete state it must leave, so an argument that changes
    // something else by accident also fails.
    struct Case {
        Args args;
        FieldTexts fields;
        Mode mode;
        Arrangement arrangement;
        int width;
    };
    // The rows cover both forms of an option value, the width limits 1 and 1000000, an empty text,
    // a text holding an equals sign and a leading space that must survive.
    const std::vector<Case> cases = {
        {{"1001=80", "1002=50"}, {{1001, "80"}, {1002, "50"}}, Mode::Design, Arrangement::Aligned, 726},
        {{"mode=校核", "arrangement=1017", "--client-width", "800"}, {}, Mode::Rating, Arrangement::Staggered, 800},
        {{"--client-width=1", "mode=none", "arrangement=none"}, {}, Mode::None, Arrangement::None, 1},
        {{"mode=设计", "arrangement=1016", "--client-width=1000000"}, {}, Mode::Design, Arrangement::Aligned, 1000000},
        {{"1089=", "1000=a=b", "1044= 7"},
         {{1089, ""}, {1000, "a=b"}, {1044, " 7"}},
         Mode::Design,
         Arrangement::Aligned,
         726},
        // a later argument overrides an earlier one
        {{"1001=1", "mode=校核", "1001=2", "arrangement=none", "--client-width=900", "mode=设计", "arrangement=1017",
          "--client-width", "640"},
         {{1001, "2"}},
         Mode::Design,
         Arrangement::Staggered,
         640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = cli::parseCommandLine(c.args);
        // This must be an ASSERT, because the lines below read the parsed value, which a failed
        // parse does not have.
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        const auto& command = *parsed;
        EXPECT_EQ(command.fields, c.fields);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.arrangement, c.arrangement);
        EXPECT_EQ(command.clientWidth, c.width);
    }
}

TEST(BatchCommandLine, RejectsMalformedLines)
{
    // Each row has a single fault, so a row that is suddenly accepted points to one rule. The
    // numbers without an edit field lie inside the range of the valid ones, which shows that a
    // plain range test would not do.
    const std::vector<Args> cases = {
        {"1008=1"},     // between the field groups
        {"1016=1"},     // a radio button
        {"1027=1"},     // the "计算" button
        {"1038=设计"},  // the mode list
        {"1088=1"},     // the gap between 1087 and 1089
        {"01001=1"},    // numbers are written plainly
        {"+1001=1"},
        {"abc=1"},
        {"=1"},
        {"1001"},         // missing '='
        {"设计"},         // mode needs its name
        {"mode=design"},  // the list's own items only
        {"arrangement=1018"},
        {"arrangement=顺流"},
        {"--client-width"},  // missing number
        {"--client-width", "0"},
        {"--client-width", "-5"},
        {"--client-width", "+5"},
        {"--client-width=12x"},
        {"--client-width=1000001"},
        {"--client-width=99999999999"},
        {"--width=800"},
        {"--bogus"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = cli::parseCommandLine(args);
        ASSERT_FALSE(parsed.ok());
        // Here it is enough that some message exists; exact words are compared in the next test.
        EXPECT_FALSE(parsed.error().message.empty());
    }
}

// Every option with a value takes it joined too ("--jobs=2"); the words of a refusal.
TEST(BatchCommandLine, OptionFormsAndTheirWords)
{
    // A row gives either the exact message or "" for a line that must be accepted.
    struct Case {
        Args args;
        std::string error;  // "" when the line is taken
    };
    // The pair --client-width= and --record= shows the two treatments of an empty value: the first
    // reaches the number check, the second is refused as missing. The pair --csv=1 and -x=1 shows
    // that two dashes make an unknown option and one dash a field name.
    const Case cases[] = {
        {{"--csv", "--jobs=2", "--max-seconds=0.5"}, ""},
        {{"--record=r.html"}, ""},
        {{"--csv", "--jobs"}, "--jobs needs a number"},
        {{"--client-width="}, "client width \"\" is not a whole number from 1 to 1000000"},
        {{"--max-seconds"}, "--max-seconds needs a number of seconds"},
        {{"--record="}, "--record needs a file name"},
        {{"--record", "r.doc"}, "--record takes a name ending in .pdf, .html or .txt, not \"r.doc\""},
        {{"--case="}, "--case needs a file name"},
        {{"--case"}, "--case needs a file name"},
        {{"--bom"}, "--jobs and --bom belong to --csv"},
        {{"--csv", "--runners-up"}, "--record and --runners-up take one case, not a --csv sweep"},
        {{"--csv=1"}, "unknown option \"--csv=1\""},
        {{"-x=1"}, "\"-x\" is not an edit field of the dialog"},
        {{"bogus"}, "\"bogus\" is not NAME=TEXT"},
        {{"arrangement=x"}, "arrangement \"x\" is none of 1016, 1017, none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = cli::parseCommandLine(c.args);
        // An accepted line is turned into "", so one comparison serves both outcomes and prints
        // the unexpected message when it fails.
        EXPECT_EQ(parsed ? std::string() : parsed.error().message, c.error);
    }
    // A --case file that cannot be read is no misuse.
    const auto unread = cli::parseCommandLine({"--case=/nonexistent/c.scase"});
    ASSERT_FALSE(unread.ok());
    // This flag makes the program report a failure in place of a usage error.
    EXPECT_TRUE(unread.error().readFault);
}

TEST(BatchCommandLine, EditFieldsAreTheDialogsTwentySix)
{
    // The list is typed out and not taken from the field table, so a field added to or lost from
    // the table shows up here.
    const std::vector<int> expected = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1020, 1021, 1022, 1023, 1024,
                                       1025, 1026, 1028, 1029, 1030, 1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089};
    std::vector<int> accepted;
    // The probe runs from 990 to 1099, beyond both ends of the list, and finds neighbours wrongly
    // accepted as well as fields wrongly refused. It counts upwards, so the results can be
    // compared without sorting.
    for (int id = 990; id < 1100; ++id)
        if (cli::parseCommandLine({std::to_string(id) + "=1"}).ok())
            accepted.push_back(id);
    EXPECT_EQ(accepted, expected);
}

TEST(BatchOutput, PrintsWritesWarningAndDrawingInOrder)
{
    // The colours differ between the primitives although the expected lines contain none, which
    // shows that they are not printed.
    const Rgb black{0, 0, 0}, red{255, 0, 0}, white{255, 255, 255};
    Outcome outcome;
    // 1033 stands before 1006 on purpose: output sorted by number would fail. The empty text must
    // still give a line.
    outcome.writes = {{1033, ""}, {1006, "1.5e+10"}};
    outcome.noSolution = true;
    // The arc has a negative edge and distinct start and end points, so a lost sign or a swapped
    // pair changes its line.
    outcome.drawing = std::vector<DrawPrimitive>{
        {DrawPrimitive::Kind::Rect, 476, 0, 726, 250, 0, 0, 0, 0, black, white},
        {DrawPrimitive::Kind::Arc, 461, -15, 491, 15, 476, 15, 491, 0, red, std::nullopt},
        {DrawPrimitive::Kind::Ellipse, 486, 10, 506, 30, 0, 0, 0, 0, red, white},
    };
    EXPECT_EQ(cli::outcomeLines(outcome),
              "1033=\n"
              "1006=1.5e+10\n"
              "warning=no-solution\n"
              "draw rect 476 0 726 250\n"
              "draw arc 461 -15 491 15 476 15 491 0\n"
              "draw ellipse 486 10 506 30\n");
    // An outcome without writes, warning or drawing gives no text at all, not even a line break.
    EXPECT_EQ(cli::outcomeLines(Outcome{}), "");
}

// --- the real program -------------------------------------------------------

// The arguments that give `fields`, `mode`, `arrangement` and `width`.
Args argumentsFor(const FieldTexts& fields, const char* mode, const char* arrangement, int width)
{
    // A null mode or arrangement and a width of 726 add no argument. Those runs therefore test the
    // program's own defaults and not values passed to it.
    Args args;
    for (const auto& [id, text] : fields)
        args.push_back(std::to_string(id) + "=" + text);
    if (mode)
        args.push_back(std::string("mode=") + mode);
    if (arrangement)
        args.push_back(std::string("arrangement=") + arrangement);
    if (width != 726)
        args.push_back("--client-width=" + std::to_string(width));
    return args;
}

// The inputs of a design. 1000, 1020 and 1021 are missing because a design computes them.
const FieldTexts kDesignCase = {{1001, "80"},   {1002, "50"},  {1003, "5000"}, {1004, "20"}, {1005, "40"},
                                {1022, "3000"}, {1023, "100"}, {1026, "5"},    {1028, "45"}};
// The inputs of a rating: 1000, 1020 and 1021 are now given, while 1002 and 1005, inputs of the
// design, are left out because a rating writes them.
const FieldTexts kRatingCase = {{1000, "3000"}, {1001, "80"},   {1003, "5000"}, {1004, "20"}, {1020, "20"},
                                {1021, "25"},   {1022, "3000"}, {1023, "100"},  {1026, "5"},  {1028, "45"}};

// What the program prints for each case, written out in full rather than built with
// the functions the program calls, so that a fault they share cannot hide.

// Design, 顺流, client width 726: the best pair 85/106 mm; z = 7, seven rows of tubes.
const char* const kDesignDefaults = R"(1000=3333.333333
1006=116666.6667
1007=31.64884749
1033=73.83497253
1025=73.83487575
1024=49.926
1044=32
1020=85
1021=106
1032=211.3862239
1030=690.1311249
1031=6.242528841
1029=580.6170182
1087=9.55234158
1089=5.226571891
1085=3.265116879
1086=0.8570336089
draw rect 476 0 726 250
draw arc 286 -190 666 190 476 190 666 0
draw ellipse 486 10 506 30
draw ellipse 511 10 531 30
draw ellipse 536 10 556 30
draw ellipse 561 10 581 30
draw ellipse 586 10 606 30
draw ellipse 611 10 631 30
draw ellipse 636 10 656 30
draw ellipse 486 35 506 55
draw ellipse 511 35 531 55
draw ellipse 536 35 556 55
draw ellipse 561 35 581 55
draw ellipse 586 35 606 55
draw ellipse 611 35 631 55
draw ellipse 486 60 506 80
draw ellipse 511 60 531 80
draw ellipse 536 60 556 80
draw ellipse 561 60 581 80
draw ellipse 586 60 606 80
draw ellipse 486 85 506 105
draw ellipse 511 85 531 105
draw ellipse 536 85 556 105
draw ellipse 561 85 581 105
draw ellipse 486 110 506 130
draw ellipse 511 110 531 130
draw ellipse 536 110 556 130
draw ellipse 486 135 506 155
draw ellipse 511 135 531 155
draw ellipse 486 160 506 180
draw ellipse 611 60 631 80
draw ellipse 586 85 606 105
draw ellipse 561 110 581 130
draw ellipse 536 135 556 155
)";

// Design, 叉流, client width 800: the square moves right with the client edge.
const char* const kDesignStaggeredWide = R"(1000=3333.333333
1006=116666.6667
1007=31.64884749
1033=142.3001289
1025=142.2999527
1024=25.905
1044=32
1020=42
1021=55
1032=246.3394496
1030=690.1311249
1031=6.242528841
1029=1175.058251
1087=2.571718875
1089=10.07302946
1085=13.373282
1086=3.183348638
draw rect 550 0 800 250
draw arc 360 -190 740 190 550 190 740 0
draw ellipse 560 10 580 30
draw ellipse 585 10 605 30
draw ellipse 610 10 630 30
draw ellipse 635 10 655 30
draw ellipse 660 10 680 30
draw ellipse 685 10 705 30
draw ellipse 710 10 730 30
draw ellipse 560 60 580 80
draw ellipse 585 60 605 80
draw ellipse 610 60 630 80
draw ellipse 635 60 655 80
draw ellipse 660 60 680 80
draw ellipse 560 110 580 130
draw ellipse 585 110 605 130
draw ellipse 610 110 630 130
draw ellipse 560 160 580 180
draw ellipse 572 35 592 55
draw ellipse 597 35 617 55
draw ellipse 622 35 642 55
draw ellipse 647 35 667 55
draw ellipse 672 35 692 55
draw ellipse 697 35 717 55
draw ellipse 572 85 592 105
draw ellipse 597 85 617 105
draw ellipse 622 85 642 105
draw ellipse 647 85 667 105
draw ellipse 572 135 592 155
draw ellipse 597 135 617 155
draw ellipse 685 60 705 80
draw ellipse 672 85 692 105
draw ellipse 635 110 655 130
draw ellipse 622 135 642 155
)";

// All fields empty: 0/0 everywhere, no point passes the wall check; z = 0 draws no tube.
const char* const kDesignEmptyFields = R"(1000=nan
1006=0
1007=nan
1033=
1025=
1024=
1044=
1020=
1021=
1032=
1030=
1031=
1029=
1087=
1089=
1085=
1086=
warning=no-solution
draw rect 476 0 726 250
draw arc 461 -15 491 15 476 15 491 0
)";

// Full-width digits read as 0 tubes; a result field given as input is only overwritten.
const char* const kDesignOddTexts = R"(1000=3333.333333
1006=116666.6667
1007=31.64884749
1033=
1025=
1024=
1044=
1020=
1021=
1032=
1030=
1031=
1029=
1087=
1089=
1085=
1086=
warning=no-solution
draw rect 476 0 726 250
draw arc 461 -15 491 15 476 15 491 0
)";

// Rating with 20/25 mm tubes: the hot outlet 48 °C balances best.
const char* const kRating = R"(1033=309.716128
1025=302.6235145
1024=11.775
1044=32
1006=109435.1587
1007=30.71095246
1005=39.2
1002=48
1032=213.5311351
1030=552.2421029
1031=6.029212427
1029=2220.860095
)";

TEST(BatchProgram, PrintsWhatTheCalculationProduces)
{
    // One run of the program with its complete expected output. The null pointers differ from
    // naming the default: they leave the argument out.
    struct Case {
        const char* name;
        FieldTexts fields;
        const char* mode;         // nullptr: not given (设计)
        const char* arrangement;  // nullptr: not given (1016)
        int width;
        const char* lines;
    };
    // A click whose search found no solution ended without a result: status 1.
    auto statusOf = [](const char* lines) {
        // The expected status is read from the expected text, so the two cannot disagree within a
        // row. The line break in the searched text makes it match the whole end of the warning
        // line.
        return std::string_view(lines).find("warning=no-solution\n") == std::string_view::npos ? 0 : 1;
    };
    // A copy, so that the two changes below do not reach the other rows.
    FieldTexts wideCase = kDesignCase;
    wideCase[1023] = "２００";  // full-width digits read as no number
    // 1087 is a field the design writes. Its expected line is empty, so this number must be gone
    // from the output.
    wideCase[1087] = "-1234567890";
    // The rows reach each arrangement setting, a moved right edge, two searches without a solution
    // and a rating, which has no drawing.
    const std::vector<Case> cases = {
        {"design, defaults", kDesignCase, nullptr, nullptr, 726, kDesignDefaults},
        {"design, staggered, wider client", kDesignCase, "设计", "1017", 800, kDesignStaggeredWide},
        {"design, all fields empty", {}, nullptr, nullptr, 726, kDesignEmptyFields},
        {"design, no arrangement, odd texts", wideCase, nullptr, "none", 726, kDesignOddTexts},
        {"rating", kRatingCase, "校核", "1016", 726, kRating},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(kTool, argumentsFor(c.fields, c.mode, c.arrangement, c.width));
        // The whole output is compared, so order, number format and the final line break count as
        // well.
        EXPECT_EQ(run.out, c.lines);
        EXPECT_EQ(run.exitCode, statusOf(c.lines));
        // A missing solution is an ordinary outcome: it is told by the output and the status, and
        // nothing goes to the error stream.
        EXPECT_EQ(run.err, "");
    }
}

TEST(BatchProgram, NoModeItemPrintsNothing)
{
    // The fields are those of a solvable design, so the empty output is due to the mode alone. The
    // status is 0 because no search ran that could have ended without a solution.
    const ToolRun run = runTool(kTool, argumentsFor(kDesignCase, "none", nullptr, 726));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST(BatchProgram, UsageErrorsAndHelp)
{
    // One fault each in a name, a word and an option value, run through the real program to check
    // its status and error stream and not just the parser.
    for (const Args& args : {Args{"1027=1"}, Args{"mode=x"}, Args{"--client-width", "0"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        expectUsageError(runTool(kTool, args), "second-calc");
    }
    // The bad argument stands first, which shows that help is given even when an earlier argument
    // would be refused.
    const ToolRun help = runTool(kTool, {"1027=1", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, cli::usageText());
    EXPECT_EQ(help.err, "");
}

// --max-seconds stops the click between grid rows: the single click prints only the
// budget line, a sweep's case says it in its warning column and the sweep goes on;
// a budget the click stays within changes nothing.
TEST(BatchProgram, BudgetStopsTheClick)
{
    // The limit is passed as 0.000000001 and printed back as 1e-09. The text stops before the
    // number of finished rows, because that depends on the speed of the machine.
    const std::string budget = "budget: the case ran longer than 1e-09 s (stopped after ";
    // The row total is kept apart from the common start of the line because design and rating
    // search grids of different size.
    struct Case {
        const char* name;
        Args args;
        const char* rows;  // the end of the budget line
    };
    ScratchDir scratch;
    Args design = argumentsFor(kDesignCase, nullptr, nullptr, 726);
    Args rating = argumentsFor(kRatingCase, "校核", nullptr, 726);
    // The runner-up list and the record are requested so that the test can show that a stopped
    // click produces neither.
    design.insert(design.end(), {"--max-seconds=0.000000001", "--runners-up", "--record", scratch.path("r.html")});
    // The same limit in its two-argument form and ahead of the fields, so both its form and its
    // place differ from the design line.
    rating.insert(rating.begin(), {"--max-seconds", "0.000000001"});
    for (const Case& c :
         {Case{"design", design, " of 141 grid rows)\n"}, Case{"rating", rating, " of 61 grid rows)\n"}}) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(kTool, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.starts_with("error=" + budget)) << run.out;
        EXPECT_TRUE(run.out.ends_with(c.rows)) << run.out;
        // A single line break means that no field, warning or runner-up line came beside the
        // budget line.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.path("r.html")));  // no record of a click without results

    // With a limit far above the run time the output must equal that of the same case without a
    // limit, byte for byte.
    const ToolRun within = runTool(kTool, [] {
        Args args = argumentsFor(kDesignCase, nullptr, nullptr, 726);
        args.push_back("--max-seconds=1000");
        return args;
    }());
    EXPECT_EQ(within.exitCode, 0);
    EXPECT_EQ(within.out, kDesignDefaults);

    // A sweep: the design case is stopped, the case without a mode item runs no search.
    Args sweep = {"--csv", "--jobs", "2", "--max-seconds", "0.000000001"};
    // The fields are given as arguments and the header names mode alone, so both records share one
    // set of inputs and differ in one word.
    for (const auto& [id, text] : kDesignCase)
        sweep.push_back(std::to_string(id) + "=" + text);
    const ToolRun stopped = runTool(kTool, sweep, "mode\n设计\nnone\n");
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    // Nineteen result columns lie between the last input and the warning. Left empty, they take
    // one comma before the first, eighteen between them and one after the last, which makes 20.
    const std::string empties(20, ',');
    // The leading line break ties the match to the start of a record, and the budget text must
    // come right after the commas, in the warning column.
    EXPECT_NE(stopped.out.find("\n设计,80,50,5000,20,40,3000,100,5,45" + empties + budget), std::string::npos)
        << stopped.out;
    // The second record is complete, last in the output and without a warning. This shows that the
    // sweep went on after the stopped case and kept the input order with two threads.
    EXPECT_TRUE(stopped.out.ends_with("\nnone,80,50,5000,20,40,3000,100,5,45" + empties + "\n")) << stopped.out;
    // Index 4 is the value after --max-seconds, so the same sweep now has an ample limit.
    sweep[4] = "1000";
    const ToolRun bounded = runTool(kTool, sweep, "mode\n设计\nnone\n");
    // Removes the elements at 3 and 4, the option and its value together. The fields behind them
    // move up and stay in order.
    sweep.erase(sweep.begin() + 3, sweep.begin() + 5);
    const ToolRun unbounded = runTool(kTool, sweep, "mode\n设计\nnone\n");
    EXPECT_EQ(bounded.exitCode, 0);
    EXPECT_EQ(bounded.out, unbounded.out);
    // Two equal outputs could both lack the record, so its presence is tested separately.
    EXPECT_NE(bounded.out.find("\n设计,80,50,5000,20,40,3000,100,5,45,"), std::string::npos) << bounded.out;

    // Zero and negative numbers are refused and do not mean "no limit". The others are an
    // unfinished exponent, an empty value, a second decimal point and a word that some number
    // parsers accept.
    for (const char* bad : {"0", "-1", "1e", "", "2.5.1", "nan"})
        expectUsageError(runTool(kTool, {"--max-seconds", bad}), "second-calc");
}

TEST(BatchProgram, VersionWinsOverAllButHelp)
{
    const std::string version = std::string("second-calc ") + common::kVersion + "\n";
    // The second line holds an argument the parser would refuse; the version is printed because
    // run looks for it before parsing.
    for (const Args& args : {Args{"--version"}, Args{"1027=1", "--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, version);
        EXPECT_EQ(run.err, "");
    }
    // With both options present the version branch is skipped and help is printed, even though
    // --version comes first.
    EXPECT_EQ(runTool(kTool, {"--version", "--help"}).out, cli::usageText());
}

}  // namespace
