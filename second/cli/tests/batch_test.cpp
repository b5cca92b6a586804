// The batch tool: its command line, its printing, and runs of the real program whose
// printed lines must equal the calculation's outcome for the same case.
#include "batch.h"
#include "common/version.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace second;
using Args = std::vector<std::string>;

const std::string kTool = SECOND_CALC_PATH;

// --- command line -----------------------------------------------------------

TEST(BatchCommandLine, DefaultsAreTheStartUpState)
{
    const auto parsed = batch::parseCommandLine({});
    ASSERT_TRUE(std::holds_alternative<batch::Command>(parsed));
    const auto& command = std::get<batch::Command>(parsed);
    EXPECT_FALSE(command.help);
    EXPECT_TRUE(command.fields.empty());
    EXPECT_EQ(command.mode, Mode::Design);
    EXPECT_EQ(command.arrangement, Arrangement::Aligned);
    EXPECT_EQ(command.clientWidth, 726);
}

TEST(BatchCommandLine, AcceptsFieldsModesArrangementsAndWidths)
{
    struct Case {
        Args args;
        FieldTexts fields;
        Mode mode;
        Arrangement arrangement;
        int width;
    };
    const std::vector<Case> cases = {
        {{"1001=80", "1002=50"}, {{1001, "80"}, {1002, "50"}}, Mode::Design,
         Arrangement::Aligned, 726},
        {{"mode=校核", "arrangement=1017", "--client-width", "800"}, {}, Mode::Rating,
         Arrangement::Staggered, 800},
        {{"--client-width=1", "mode=none", "arrangement=none"}, {}, Mode::None,
         Arrangement::None, 1},
        {{"mode=设计", "arrangement=1016", "--client-width=1000000"}, {}, Mode::Design,
         Arrangement::Aligned, 1000000},
        {{"1089=", "1000=a=b", "1044= 7"}, {{1089, ""}, {1000, "a=b"}, {1044, " 7"}},
         Mode::Design, Arrangement::Aligned, 726},
        // a later argument overrides an earlier one
        {{"1001=1", "mode=校核", "1001=2", "arrangement=none", "--client-width=900", "mode=设计",
          "arrangement=1017", "--client-width", "640"},
         {{1001, "2"}}, Mode::Design, Arrangement::Staggered, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = batch::parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<batch::Command>(parsed))
            << std::get<batch::UsageError>(parsed).message;
        const auto& command = std::get<batch::Command>(parsed);
        EXPECT_EQ(command.fields, c.fields);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.arrangement, c.arrangement);
        EXPECT_EQ(command.clientWidth, c.width);
    }
}

TEST(BatchCommandLine, RejectsMalformedLines)
{
    const std::vector<Args> cases = {
        {"1008=1"},                        // between the field groups
        {"1016=1"},                        // a radio button
        {"1027=1"},                        // the "计算" button
        {"1038=设计"},                     // the mode list
        {"1088=1"},                        // the gap between 1087 and 1089
        {"01001=1"},                       // numbers are written plainly
        {"+1001=1"},
        {"abc=1"},
        {"=1"},
        {"1001"},                          // missing '='
        {"设计"},                          // mode needs its name
        {"mode=design"},                   // the list's own items only
        {"arrangement=1018"},
        {"arrangement=顺流"},
        {"--client-width"},                // missing number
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
        const auto parsed = batch::parseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<batch::UsageError>(parsed));
        EXPECT_FALSE(std::get<batch::UsageError>(parsed).message.empty());
    }
}

TEST(BatchCommandLine, EditFieldsAreTheDialogsTwentySix)
{
    const std::vector<int> expected = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1020,
                                       1021, 1022, 1023, 1024, 1025, 1026, 1028, 1029, 1030,
                                       1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089};
    std::vector<int> accepted;
    for (int id = 990; id < 1100; ++id)
        if (std::holds_alternative<batch::Command>(
                batch::parseCommandLine({std::to_string(id) + "=1"})))
            accepted.push_back(id);
    EXPECT_EQ(accepted, expected);
}

TEST(BatchOutput, PrintsWritesWarningAndDrawingInOrder)
{
    const Rgb black{0, 0, 0}, red{255, 0, 0}, white{255, 255, 255};
    Outcome outcome;
    outcome.writes = {{1033, ""}, {1006, "1.5e+10"}};
    outcome.noSolution = true;
    outcome.drawing = std::vector<DrawPrimitive>{
        {DrawPrimitive::Kind::Rect, 476, 0, 726, 250, 0, 0, 0, 0, black, white},
        {DrawPrimitive::Kind::Arc, 461, -15, 491, 15, 476, 15, 491, 0, red, std::nullopt},
        {DrawPrimitive::Kind::Ellipse, 486, 10, 506, 30, 0, 0, 0, 0, red, white},
    };
    EXPECT_EQ(batch::outcomeLines(outcome),
              "1033=\n"
              "1006=1.5e+10\n"
              "warning=no-solution\n"
              "draw rect 476 0 726 250\n"
              "draw arc 461 -15 491 15 476 15 491 0\n"
              "draw ellipse 486 10 506 30\n");
    EXPECT_EQ(batch::outcomeLines(Outcome{}), "");
}

// --- the real program -------------------------------------------------------


// The arguments that give `fields`, `mode`, `arrangement` and `width`.
Args argumentsFor(const FieldTexts& fields, const char* mode, const char* arrangement,
                  int width)
{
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

const FieldTexts kDesignCase = {{1001, "80"},   {1002, "50"}, {1003, "5000"},
                                {1004, "20"},   {1005, "40"}, {1022, "3000"},
                                {1023, "100"},  {1026, "5"},  {1028, "45"}};
const FieldTexts kRatingCase = {{1000, "3000"}, {1001, "80"}, {1003, "5000"},
                                {1004, "20"},   {1020, "20"}, {1021, "25"},
                                {1022, "3000"}, {1023, "100"}, {1026, "5"},
                                {1028, "45"}};

TEST(BatchProgram, PrintsWhatTheCalculationProduces)
{
    struct Case {
        const char* name;
        FieldTexts fields;
        const char* mode;         // nullptr: not given (设计)
        const char* arrangement;  // nullptr: not given (1016)
        Mode expectedMode;
        Arrangement expectedArrangement;
        int width;
    };
    FieldTexts wideCase = kDesignCase;
    wideCase[1023] = "２００";  // full-width digits read as no number
    wideCase[1087] = "-1234567890";
    const std::vector<Case> cases = {
        {"design, defaults", kDesignCase, nullptr, nullptr, Mode::Design, Arrangement::Aligned,
         726},
        {"design, staggered, wider client", kDesignCase, "设计", "1017", Mode::Design,
         Arrangement::Staggered, 800},
        {"design, all fields empty", {}, nullptr, nullptr, Mode::Design, Arrangement::Aligned,
         726},
        {"design, no arrangement, odd texts", wideCase, nullptr, "none", Mode::Design,
         Arrangement::None, 726},
        {"rating", kRatingCase, "校核", "1016", Mode::Rating, Arrangement::Aligned, 726},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected =
            calculate(c.fields, c.expectedMode, c.expectedArrangement, c.width);
        const ToolRun run = runTool(kTool, argumentsFor(c.fields, c.mode, c.arrangement, c.width));
        EXPECT_EQ(run.out, batch::outcomeLines(expected));  // outcomeLines is pinned above
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(BatchProgram, NoModeItemPrintsNothing)
{
    const ToolRun run = runTool(kTool, argumentsFor(kDesignCase, "none", nullptr, 726));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST(BatchProgram, UsageErrorsAndHelp)
{
    for (const Args& args : {Args{"1027=1"}, Args{"mode=x"}, Args{"--client-width", "0"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: second-calc"), std::string::npos);
    }
    const ToolRun help = runTool(kTool, {"1027=1", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, batch::usageText());
    EXPECT_EQ(help.err, "");
}

TEST(BatchProgram, VersionWinsOverAllButHelp)
{
    const std::string version = std::string("second-calc ") + common::kVersion + "\n";
    for (const Args& args : {Args{"--version"}, Args{"1027=1", "--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, version);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(runTool(kTool, {"--version", "--help"}).out, batch::usageText());
}

}  // namespace
