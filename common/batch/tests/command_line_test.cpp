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

}  // namespace
