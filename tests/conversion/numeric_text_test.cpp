#include "conversion/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"

namespace velkor {
namespace {

std::string DecimalFailure(std::string_view text) {
    try {
        ParseDecimal(text);
    } catch (const ConversionError& error) {
        return error.Message();
    }
    return "accepted";
}

std::string IntegerFailure(std::string_view text) {
    try {
        ParseInteger(text);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(ParseDecimalTest, ReadsValidTexts) {
    const struct {
        const char* text;
        long double value;
    } cases[] = {
        {" -8.25 ", -8.25L},
        {"+.5", 0.5L},
        {".", 0.0L},
        {"-.", 0.0L},
        {"5.", 5.0L},
        {"1e", 1.0L},
        {"2E+", 2.0L},
        {"3e-", 3.0L},
        {"2.5E-3", 0.0025L},
        {"49.1", 49.1L},
        {"8.1", 8.1L},
        {"  180.0", 180.0L},
        {"007.50", 7.5L},
        {"1e0499", 1e499L},
        {"1e0000000002", 100.0L},
        {"18446744073709551615", 18446744073709551615.0L},  // 20 digits: rounded while built
        {"123456789.123456789e-5", 1234.56789123456789L},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(ParseDecimalTest, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(ParseDecimal("-0")));
    EXPECT_FALSE(std::signbit(ParseDecimal("0")));
    EXPECT_EQ(FormatFixed(ParseDecimal("-0"), 6), "0.000000");
}

TEST(ParseDecimalTest, ReachesBeyondTheDoubleRange) {
    const long double big = ParseDecimal("1e4000");
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(static_cast<double>(std::log10(big)), 4000.0, 1e-12);
    EXPECT_TRUE(std::isinf(static_cast<double>(big)));
    // Far below the smallest subnormal the value is zero, without a failure.
    EXPECT_EQ(ParseDecimal("1e-4999"), 0.0L);
    EXPECT_EQ(ParseDecimal("1e-4950"), 3 * std::numeric_limits<long double>::denorm_min());  // a subnormal
    EXPECT_EQ(ParseDecimal("0." + std::string(10000, '0') + "1"), 0.0L);
    EXPECT_EQ(ParseDecimal("1e" + std::string(5000, '0')), 1.0L);
}

TEST(ParseDecimalTest, RejectsInvalidTextsWithTheWholeTextInTheMessage) {
    const char* texts[] = {"",      " ",    "-",     "+",   "+-1",     "8,5",    "1 000", "\t1", "- 5",
                           "1 e5",  "0x10", "1.2.3", "e5",  "1e40000", "1e4933", "1\t",   "inf", "nan",
                           "1e5 x", "--1",  ". 5",   "5..", "1e+-2",   "1ee2",   "\n1"};
    for (const char* text : texts) {
        EXPECT_EQ(DecimalFailure(text), "'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert")
            << text;
    }
    EXPECT_EQ(DecimalFailure("8,5"), "'8,5' ist kein g\xFCltiger Gleitkommawert");
    EXPECT_NE(DecimalFailure(std::string(10000, '9')), "accepted");  // overflows while the digits are read
    EXPECT_NE(DecimalFailure("1e" + std::string(5000, '9')), "accepted");
    // Found by fuzzing: a NUL in the text stays in the message.
    EXPECT_EQ(DecimalFailure(std::string("\x91\0"
                                         "0",
                                         3)),
              std::string("'\x91\0"
                          "0' ist kein g\xFCltiger Gleitkommawert",
                          38));
}

TEST(ParseDecimalTest, The49And8ClaimsHold) {
    // The extended 49.1 lies below the double 49.1, the extended 8.1 above the double 8.1.
    EXPECT_LT(ParseDecimal("49.1"), static_cast<long double>(49.1));
    EXPECT_GT(ParseDecimal("8.1"), static_cast<long double>(8.1));
}

TEST(ParseIntegerTest, ReadsValidTexts) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+5", 5},
        {"007", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"0000000000002147483647", 2147483647},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"$FFFFFFFF", -1},
        {"$00000000FFFFFFFF", -1},
        {"-0", 0},
        {"0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(ParseIntegerTest, RejectsInvalidTexts) {
    const char* texts[] = {"2147483648", "-2147483649", "17 ",        "",    " ",   "-$1F",
                           "$",          "0x",          "$100000000", "1.5", "+",   "-",
                           "\t1",        "1e2",         "$G",         "x-1", "+x1", "99999999999999999999"};
    for (const char* text : texts) {
        EXPECT_EQ(IntegerFailure(text), "'" + std::string(text) + "' ist kein g\xFCltiger Integerwert")
            << text;
    }
}

TEST(FormatFixedTest, WritesTheProgramsDigits) {
    const struct {
        long double value;
        int decimals;
        const char* text;
    } cases[] = {
        {8.1234567, 6, "8.123457"},
        {-180.0, 6, "-180.000000"},
        {49.1, 5, "49.10000"},
        {0.0078125, 6, "0.007813"},  // exactly halfway: away from zero
        {0.015625, 5, "0.01563"},
        {12.3456785, 6, "12.345679"},  // the double lies just below the halfway point
        {-0.0000004, 6, "0.000000"},   // a negative number rounded to zero loses its sign
        {-0.0, 6, "0.000000"},
        {1e18, 6, "1E18"},
        {-1.5e20, 6, "-1.5E20"},
        {12345678901234.56, 6, "12345678901234.560600"},  // 18 digits by successive roundings
        {-179.9999999, 6, "-180.000000"},
        {0.0000005, 6, "0.000000"},
        {0.000001, 6, "0.000001"},
        {999999.9999995, 6, "999999.999999"},
        {0.0, 0, "0"},
        {0.5, 0, "1"},
        {0.4, 0, "0"},
        {9.5, 0, "10"},
        {99.96, 1, "100.0"},
        {123.0, 0, "123"},
        {1e17, 2, "100000000000000000.00"},
        {999999999999999999.0L, 0, "999999999999999999"},
        {999999999999999999.5L, 0, "1E18"},
        {1e-300, 18, "0.000000000000000000"},
        {0.000123, 18, "0.000123000000000000"},
        {std::numeric_limits<double>::max(), 6, "1.79769313486231571E308"},
        {std::numeric_limits<double>::denorm_min(), 18, "0.000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text)
            << static_cast<double>(c.value) << " " << c.decimals;
    }
}

TEST(FormatFixedTest, NonFiniteValuesGiveAHarmlessWord) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<long double>::infinity(), 6), "INF");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<long double>::infinity(), 5), "-INF");
    EXPECT_EQ(FormatFixed(std::numeric_limits<long double>::quiet_NaN(), 6), "NAN");
}

TEST(FormatFixedTest, ExtremeExtendedValuesDoNotBreakIt) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<long double>::max(), 6), "1.18973149535723176E4932");
    EXPECT_EQ(FormatFixed(std::numeric_limits<long double>::denorm_min(), 18), "0.000000000000000000");
    EXPECT_EQ(FormatFixed(ParseDecimal("1e4000"), 0), "1E4000");
}

TEST(DecimalSeparatorTest, ParseAndFormatUseTheCurrentSeparator) {
    SetDecimalSeparator(',');
    EXPECT_EQ(ParseDecimal("8,5"), 8.5L);
    EXPECT_THROW(ParseDecimal("8.5"), ConversionError);
    EXPECT_EQ(FormatFixed(-2.25, 3), "-2,250");
    EXPECT_EQ(FormatFixed(1.5e20, 1), "1,5E20");
    SetDecimalSeparator('.');
    EXPECT_EQ(ParseDecimal("8.5"), 8.5L);
    EXPECT_EQ(FormatFixed(-2.25, 3), "-2.250");
}

}  // namespace
}  // namespace velkor
