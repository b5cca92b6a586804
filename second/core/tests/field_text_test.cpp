#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "comma_locale.h"
#include "second/field_text.h"

namespace {

using second::firstCharacters;
using second::readField;
using second::writeField;

struct ReadCase {
    const char* text;
    double value;
};

TEST(FieldText, ReadsTheLeadingNumberOfTheFirstNineCharacters)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ReadCase cases[] = {
        {"", 0.0},
        {"80", 80.0},
        {"  \t\n 12.5", 12.5},  // leading white space skipped
        {"-3", -3.0},
        {"+.5", 0.5},
        {"5.", 5.0},
        {".", 0.0},  // no digit: no number
        {"-", 0.0},
        {"+.e5", 0.0},
        {"abc", 0.0},
        {"温度", 0.0},
        {"1e", 1.0},  // exponent without digits is not part of the number
        {"1e+", 1.0},
        {"2E-", 2.0},
        {"1e5x", 100000.0},
        {"1E-2", 0.01},
        {"12 34", 12.0},
        {"1,5", 1.0},   // the decimal point is '.' whatever the locale
        {"0x1A", 0.0},  // no hexadecimal forms
        {"inf", 0.0},   // no inf or nan forms
        {"-nan", 0.0},
        {"infinity", 0.0},
        {"-123456789", -12345678.0},  // ten characters: the last one is cut
        {"1234567890", 123456789.0},
        {"000000001", 1.0},
        {"0.1234567", 0.1234567},
        {"1e999", inf},  // overflow
        {"-1e999", -inf},
        {"1e-999", 0.0},  // underflow
        {"1e3e2", 1000.0},
        {"12度", 12.0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(readField(c.text), c.value);
    }
    EXPECT_TRUE(std::signbit(readField("-0")));
    // The nearest double, as a correctly rounding conversion gives it.
    EXPECT_EQ(readField("0.1"), 0.1);
    EXPECT_EQ(readField("2173.5"), 2173.5);
}

TEST(FieldText, CutsAfterNineUnicodeCharacters)
{
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"", ""},
        {"123456789", "123456789"},
        {"1234567890", "123456789"},
        {"温度计算温度计算温度", "温度计算温度计算温"},  // three bytes per character
        {"12345678度9", "12345678度"},
        {"ab€dé𝄞ghij", "ab€dé𝄞ghi"},  // two-, three- and four-byte characters
        {"\xff\xfe"
         "1234567890",
         "\xff\xfe"
         "1234567"},  // stray bytes count one each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstCharacters(c.text, 9), c.kept);
    }
    // Blanks count: eight of them leave one digit of "12".
    EXPECT_EQ(readField("        12"), 1.0);
}

TEST(FieldText, WritesTenSignificantDigits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {80.0, "80"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {466666.66666666669, "466666.6667"},
        {13333.333333333334, "13333.33333"},
        {1234567890.0, "1234567890"},
        {12345678901.0, "1.23456789e+10"},
        {9999999999.5, "1e+10"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {1e300, "1e+300"},
        {5e-324, "4.940656458e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {std::copysign(nan, -1.0), "nan"},  // the sign of an undefined result is not shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(writeField(c.value), c.text);
    }
}

TEST(FieldText, WritesAsPrintfInTheCLocale)
{
    // The process runs in the "C" locale here; compare with printf over a
    // spread of magnitudes and digit patterns.
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(gen) * std::pow(10.0, exponent(gen));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", v);
        ASSERT_EQ(writeField(v), buf) << "value " << v;
        // Reading the written text back (when it fits in a field) gives its rounded value.
        if (std::string(buf).size() <= 9) {
            ASSERT_EQ(readField(buf), std::strtod(buf, nullptr));
        }
    }
}

TEST(FieldText, IgnoresTheProcessLocale)
{
    // The dialog's toolkit sets the C library locale from the environment.
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set (package locales)";
    EXPECT_EQ(std::atof("1,5"), 1.5);  // the locale is in force
    EXPECT_EQ(readField("1.5"), 1.5);
    EXPECT_EQ(readField("1,5"), 1.0);
    EXPECT_EQ(readField(" -2.5e1x"), -25.0);
    EXPECT_EQ(writeField(2.25), "2.25");
    EXPECT_EQ(writeField(466666.66666666669), "466666.6667");
    EXPECT_EQ(writeField(1.5e-7), "1.5e-07");
}

}  // namespace
