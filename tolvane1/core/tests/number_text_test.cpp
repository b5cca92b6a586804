#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "tolvane1/number_text.h"

namespace tolvane1 {
namespace {

struct FormatCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FormatNumber, RoundsTheStoredValueAndDropsZeros)
{
    const FormatCase cases[] = {
        // The result fields' rules: no leading zero, the point always, trailing zeros dropped.
        {0, 2, "."},
        {0.5, 2, ".5"},
        {0.004, 2, "."},
        {0.005, 2, ".01"},  // the stored 0.005 lies just above the half
        {3, 2, "3."},
        {2.999, 2, "3."},
        {123.456, 2, "123.46"},
        {1234567.891, 2, "1234567.89"},
        {-0.25, 2, "-.25"},
        {45.6789, 3, "45.679"},
        {100, 3, "100."},
        {0.0563, 5, ".0563"},
        {0.123456, 5, ".12346"},
        // Exact binary ties go away from zero, on both sides.
        {0.125, 2, ".13"},
        {-0.125, 2, "-.13"},
        {2.5, 0, "3."},
        // The stored 2.675 is 2.67499999999999982236431605997495353221893310546875.
        {2.675, 2, "2.67"},
        // A negative value that rounds to zero has no sign.
        {-0.001, 2, "."},
        {-0.004999, 2, "."},
        {-0.005, 2, "-.01"},
        // Carries run into the integer part.
        {9.999, 2, "10."},
        {-99.9999, 3, "-100."},
        {0.999996, 5, "1."},
        // Integer parts are written in full, without grouping.
        {123456789012.345, 2, "123456789012.35"},
        {1e20, 2, "100000000000000000000."},
        {1.005, 2, "1."},  // stored 1.00499999999999989...
        // A single-precision value is rounded as stored: 0.1f is 0.100000001490116...
        {static_cast<double>(0.1f), 5, ".1"},
        {static_cast<double>(281.18f), 2, "281.18"},
        {static_cast<double>(0.07756f), 5, ".07756"},
        {std::numeric_limits<double>::denorm_min(), 2, "."},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
        EXPECT_EQ(formatNumber(c.value, c.decimals), c.text);
    }
}

struct ReadCase {
    const char* text;
    bool ok;
    double value;  // the double read, for a refused text unused
};

TEST(ReadDoubleText, AcceptsThePlainGrammarOnly)
{
    const ReadCase cases[] = {
        {"300", true, 300},
        {"  -12.5\t", true, -12.5},
        {"+7", true, 7},
        {"5.", true, 5},
        {".5", true, 0.5},
        {"-.5e1", true, -5},
        {"1E3", true, 1000},
        {"2.5e-3", true, 0.0025},
        {"1e+2", true, 100},
        {"007", true, 7},
        {"0.1", true, 0.1},
        {"1e-400", true, 0.0},  // below the smallest subnormal: 0
        {"4e-324", true, std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623158e308", true, std::numeric_limits<double>::max()},
        // Full-width forms from a Chinese input method count as their ASCII twins.
        {"３００", true, 300},
        {"－１２．５", true, -12.5},
        {"＋１ｅ２", true, 100},
        {"１Ｅ－３", true, 0.001},
        {"\xE3\x80\x80"
         "42\xE3\x80\x80",
         true, 42},  // ideographic spaces around
        // Refused: empty, no digit, inner blanks, grouping, words, hex, double signs...
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"1 000", false, 0},
        {"1,000", false, 0},
        {"1.2.3", false, 0},
        {"12abc", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1d3", false, 0},
        {"- 1", false, 0},
        {"３００℃", false, 0},
        {"\n1", false, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const auto r = readDoubleText(c.text);
        EXPECT_EQ(r.ok(), c.ok);
        if (r) {
            EXPECT_EQ(*r, c.value);
        } else {
            EXPECT_EQ(r.error(), FaultKind::TypeMismatch);
        }
    }
}

TEST(FormatNumber, WritesHugeIntegerPartsInFull)
{
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.0f.", 1e300);
    EXPECT_EQ(formatNumber(1e300, 5), expected);
    EXPECT_EQ(formatNumber(static_cast<double>(std::numeric_limits<float>::max()), 2),
              "340282346638528859811704183484516925440.");
}

TEST(ReadDoubleText, NegativeZeroKeepsItsSign)
{
    const auto r = readDoubleText("-0");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 0.0);
    EXPECT_TRUE(std::signbit(*r));
    EXPECT_TRUE(std::signbit(readDoubleText("-1e-400").value()));
}

TEST(ReadNumberText, OverflowOnlyWhenTheStoredValueIsInfinite)
{
    struct Case {
        const char* text;
        bool doubleOk;
        bool singleOk;
    } const cases[] = {
        {"1e400", false, false},       {"-1e400", false, false}, {"1.8e308", false, false},
        {"1e39", true, false},         {"-1e39", true, false},   {"3.4028235e38", true, true},  // FLT_MAX itself
        {"3.40282356e38", true, true},                         // below the midpoint to 2^128: FLT_MAX
        {"3.4028236e38", true, false}, {"1e-50", true, true},  // rounds to 0 in single, no fault
        {"1e-400", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = readDoubleText(c.text);
        EXPECT_EQ(d.ok(), c.doubleOk);
        if (!d) {
            EXPECT_EQ(d.error(), FaultKind::Overflow);
        }
        const auto s = readSingleText(c.text);
        EXPECT_EQ(s.ok(), c.singleOk);
        if (!s) {
            EXPECT_EQ(s.error(), FaultKind::Overflow);
        }
    }
}

TEST(ReadSingleText, RoundsTheDoubleToTheNearestFloat)
{
    EXPECT_EQ(readSingleText("0.1").value(), static_cast<double>(0.1f));
    EXPECT_EQ(readSingleText("１．５").value(), 1.5);
    EXPECT_EQ(readSingleText("1e-50").value(), 0.0);
    EXPECT_EQ(readSingleText("abc").error(), FaultKind::TypeMismatch);
}

}  // namespace
}  // namespace tolvane1
