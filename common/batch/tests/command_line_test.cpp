#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/command_line.h"

namespace {

TEST(WholeNumber, DigitsOnlyWithinTheirCountAndRange)
{
    struct Case {
        const char* text;
        std::optional<unsigned> expected;
    };
    const Case cases[] = {
        {"1", 1u},
        {"1024", 1024u},
        {"0007", 7u},
        {"0", std::nullopt},
        {"1025", std::nullopt},
        {"", std::nullopt},
        {"10000", std::nullopt},
        {"+5", std::nullopt},
        {"-1", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e2", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(common::wholeNumber(c.text, 4, 1, 1024), c.expected);
    }
    // Digits past what an unsigned holds are refused, not wrapped.
    EXPECT_EQ(common::wholeNumber("99999999999", 11, 1, 4294967295u), std::nullopt);
    EXPECT_EQ(common::wholeNumber("1000000", 7, 1, 1000000), 1000000u);
}

TEST(HelpOrVersion, HelpAnywhereWinsThenVersionAnywhere)
{
    using common::HelpOrVersion;
    using Args = std::vector<std::string>;
    EXPECT_EQ(common::helpOrVersion(Args{}), HelpOrVersion::Neither);
    EXPECT_EQ(common::helpOrVersion(Args{"equal", "--versions", "-help"}), HelpOrVersion::Neither);
    EXPECT_EQ(common::helpOrVersion(Args{"equal", "--version"}), HelpOrVersion::Version);
    EXPECT_EQ(common::helpOrVersion(Args{"--version", "x", "-h"}), HelpOrVersion::Help);
    EXPECT_EQ(common::helpOrVersion(Args{"--help", "--version"}), HelpOrVersion::Help);
    const char* argv[] = {"--grab", "--version"};
    EXPECT_EQ(common::helpOrVersion(argv), HelpOrVersion::Version);
}

// A small command line read through the table: a flag, an option joined or not, one
// whose empty value counts as missing, and the other arguments in their order.
TEST(ReadCommandLine, AppliesOptionsAndHandsOnTheRestInOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::string applied;  // what the table and `other` saw, in order
        std::string error;    // "" when the line is good
    };
    const Case cases[] = {
        {{"a=1", "--csv", "b=2"}, "other a=1|csv|other b=2|", ""},
        {{"--jobs", "4", "--jobs=8"}, "jobs 4|jobs 8|", ""},
        {{"--jobs", ""}, "jobs |", ""},  // an empty value is the option's to judge
        {{"--jobs"}, "", "--jobs needs a number"},
        {{"--case", "--csv"}, "case --csv|", ""},  // the next argument is the value, whatever it is
        {{"--case", ""}, "", "--case needs a file name"},
        {{"--case=c.t1case"}, "other --case=c.t1case|", ""},  // not joined: no option
        {{"--csv=1"}, "other --csv=1|", ""},                  // a flag takes no value
        {{"--jobs=x", "a=1"}, "jobs x|", "bad jobs x"},
        {{"a=1", "oops", "b=2"}, "other a=1|other oops|", "not NAME=TEXT: oops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string applied;
        const common::Option options[] = {
            {"--csv", "", false, false,
             [&](const std::string&) -> common::Result<void, common::UsageError> {
                 applied += "csv|";
                 return {};
             }},
            {"--jobs", "--jobs needs a number", true, false,
             [&](const std::string& v) -> common::Result<void, common::UsageError> {
                 applied += "jobs " + v + "|";
                 if (v == "x")
                     return common::UsageError{"bad jobs x"};
                 return {};
             }},
            {"--case", "--case needs a file name", false, true,
             [&](const std::string& v) -> common::Result<void, common::UsageError> {
                 applied += "case " + v + "|";
                 return {};
             }},
        };
        const auto read = common::readCommandLine(
            c.args, options, [&](const std::string& arg) -> common::Result<void, common::UsageError> {
                applied += "other " + arg + "|";
                if (arg.find('=') == std::string::npos)
                    return common::UsageError{"not NAME=TEXT: " + arg};
                return {};
            });
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(read ? std::string() : read.error().message, c.error);
    }
}

}  // namespace
