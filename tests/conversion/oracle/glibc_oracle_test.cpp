// Fixed-seed random cross-checks against glibc on the x87 unit, which
// converts exactly: strtold is correctly rounded for the 80-bit format, and
// printf rounds the exact binary value. Skipped elsewhere.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "conversion/numeric_text.h"
#include "tests/conversion/oracle/extended_operands.h"
#include "tests/conversion/oracle/x87_bits.h"
#include "tests/conversion/oracle/x87_reference.h"

namespace velkor {
namespace {

using test::SameBits;
using x87::FromX87;

class GlibcOracleTest : public testing::Test {
protected:
    void SetUp() override {
#if !defined(__GLIBC__)
        GTEST_SKIP() << "glibc's strtold and printf are the oracle here";
#endif
        if (!x87::kAvailable || !x87::RoundsToSixtyFourBits())
            GTEST_SKIP() << "long double is no x87 extended here";
    }
};

// Up to 19 digits with a decimal scale of at most 27 in magnitude: one exact
// power of ten and one rounding, so the result must be the correctly rounded one.
TEST_F(GlibcOracleTest, ParseDecimalMatchesStrtoldWhereItMustBeExact) {
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string mantissa;
        for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
        const int fraction = static_cast<int>(random() % (digits + 1));
        // A third without an exponent, the shape of coordinates.
        const bool plain = random() % 3 == 0;
        const int exponent = plain ? 0 : static_cast<int>(random() % 55) - 27;
        const int scale = exponent - fraction;
        if (scale < -27 || scale > 27) continue;
        std::string text = random() % 2 ? "-" : random() % 4 ? "" : "+";
        text += mantissa.substr(0, digits - fraction);
        if (fraction > 0 || random() % 2) text += "." + mantissa.substr(digits - fraction);
        if (!plain && (exponent != 0 || random() % 2)) text += "e" + std::to_string(exponent);

        const long double x87 = std::strtold(text.c_str(), nullptr);
        const Extended expected = FromX87(x87);
        const Extended actual = ParseDecimal(text);
        ASSERT_TRUE(SameBits(actual, expected) || (actual.IsZero() && expected.IsZero())) << text;
        // Read straight to a double: the x87 value narrowed, as the run sees it.
        double coordinate = 0;
        ASSERT_TRUE(TryParseDecimalAsDouble(text, coordinate)) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(coordinate),
                  std::bit_cast<std::uint64_t>(static_cast<double>(x87)))
            << text;
    }
}

// Beyond 19 digits or a scale of 27 the program's successive roundings are
// its own: the result must be the x87 unit's to the last bit, and stay
// within a few units in the last place of the correctly rounded value.
TEST_F(GlibcOracleTest, ParseDecimalBeyondTheExactRangeIsTheX87Units) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        std::string digits = std::to_string(1 + random() % 999999999);
        if (random() % 2) digits += std::to_string(random() % 1000000000000ULL);  // up to 21 digits
        const std::string text = digits + "e" + std::to_string(static_cast<int>(random() % 9000) - 4500);
        const Extended actual = ParseDecimal(text);
        ASSERT_TRUE(SameBits(actual, FromX87(x87::ParseDecimal(text)))) << text;
        const long double exact = std::strtold(text.c_str(), nullptr);
        ASSERT_LE(std::fabs(x87::ToX87(actual) - exact), std::fabs(exact) * 1e-17L) << text;
    }
}

// Away from halfway cases and with fewer than 18 significant digits the
// program's rounding must agree with printf's.
TEST_F(GlibcOracleTest, FormatFixedMatchesPrintfAwayFromHalfway) {
    std::mt19937_64 random(42);
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 10);
        const double magnitude = std::ldexp(static_cast<double>(random() >> 11), -53) *
                                 std::pow(10.0, static_cast<int>(random() % 16) - 6);
        const double value = random() % 2 ? -magnitude : magnitude;

        char exact[512];
        std::snprintf(exact, sizeof exact, "%.80f", std::fabs(value));
        const std::string all = exact;
        const std::size_t point = all.find('.');
        // Significant digits of the result, and the tail after the last kept decimal.
        const std::size_t firstNonZero = all.find_first_not_of("0.");
        if (firstNonZero == std::string::npos) continue;
        const long long significant = static_cast<long long>(point + 1 + decimals) -
                                      static_cast<long long>(firstNonZero) - (firstNonZero < point ? 1 : 0);
        if (significant >= 17) continue;
        // Skip texts whose dropped digits, as far as 18 significant digits
        // reach, read 4999... or 5000...: there the two roundings may differ.
        const std::string window =
            all.substr(point + 1 + decimals, static_cast<std::size_t>(18 - significant));
        if (window.find_first_not_of('9', 1) == std::string::npos && window[0] == '4') continue;
        if (window.find_first_not_of('0', 1) == std::string::npos && window[0] == '5') continue;

        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*Lf", decimals, static_cast<long double>(value));
        std::string want = expected;
        if (want.starts_with("-") && want.find_first_not_of("-0.") == std::string::npos) want.erase(0, 1);
        ASSERT_EQ(FormatFixed(value, decimals), want) << exact << " with " << decimals;
        ++compared;
    }
    EXPECT_GT(compared, 100000);
}

TEST_F(GlibcOracleTest, FormatFixedRoundsHalfwayAwayFromZeroAndDropsTheSignOfZero) {
    const struct {
        double value;
        int decimals;
        const char* ours;
        const char* printfs;
    } cases[] = {
        {0.0078125, 6, "0.007813", "0.007812"},
        {0.015625, 5, "0.01563", "0.01562"},
        {-0.015625, 5, "-0.01563", "-0.01562"},
        {2.5, 0, "3", "2"},
        {-0.5, 0, "-1", "-0"},
        {12.3456785, 6, "12.345679", "12.345678"},
        {-0.0000004, 6, "0.000000", "-0.000000"},
        {-0.0, 6, "0.000000", "-0.000000"},
        {1e18, 6, "1E18", "1000000000000000000.000000"},
        {12345678901234.56, 6, "12345678901234.560600", "12345678901234.560547"},
    };
    for (const auto& c : cases) {
        char printed[128];
        std::snprintf(printed, sizeof printed, "%.*Lf", c.decimals, static_cast<long double>(c.value));
        EXPECT_STREQ(printed, c.printfs) << c.value;
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.ours) << c.value;
    }
}

TEST_F(GlibcOracleTest, FormatFixedReadsBackToItself) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 50000; ++i) {
        const double value = (static_cast<double>(random() % 360000000000ULL) / 1e9 - 180.0);
        for (int decimals : {5, 6}) {
            const std::string text = FormatFixed(value, decimals);
            ASSERT_EQ(FormatFixed(ParseDecimal(text), decimals), text);
        }
    }
}

}  // namespace
}  // namespace velkor
