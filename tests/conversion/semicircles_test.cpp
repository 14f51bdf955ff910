/*
 * Checks the conversion of degree texts to signed 32-bit units in which 2^31 stands for 180
 * degrees. Accepted texts go through Units, which demands success and hands back the value, while
 * refused ones call TextToSemicircles directly to see its result and its output argument. Fixed
 * tables cover rounding, ties and the limits, and a seeded random run compares the parser with
 * integer arithmetic.
 */
#include "conversion/semicircles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace velkor {
namespace {

// 180 degrees is 2^31 units, one more than the largest int32, so both signs of 180 share -2^31.
constexpr std::int32_t kWest180 = std::numeric_limits<std::int32_t>::min();

std::int32_t Units(std::string_view text, int limit = 180) {
    // Preset to a value that no table expects, so a success that wrote nothing shows up as a wrong
    // number.
    std::int32_t units = 12345;
    EXPECT_TRUE(TextToSemicircles(text, limit, units)) << text;
    return units;
}

// Exact values (Python's fractions: round half away from zero of x * 2^31 / 180).
TEST(SemicirclesTest, TextsGiveTheNearestUnit) {
    const struct {
        const char* text;
        std::int32_t units;
    } cases[] = {
        {"0", 0},
        {"0.0000000", 0},
        {"-0.0000000", 0},
        {"8.1234560", 96916605},
        {"48.1234500", 574135122},
        {"-86.8920000", -1036661940},
        {"-33.5000000", -399670568},
        {"0.0000001", 1},
        {"-0.0000003", -4},
        {"45", 1 << 29},
        {"90.0000000", 1 << 30},
        {"-90", -(1 << 30)},
        {"179.9999999", 2147483647},
        // 180 east is 180 west, the one value of 32 bits for both.
        {"180.0000000", kWest180},
        {"-180", kWest180},
        // A tie needs 30 decimals: 45 / 2^30 degrees is half a unit.
        {"0.000000041909515857696533203125", 1},
        {"-0.000000041909515857696533203125", -1},
        {"0.000000041909515857696533203124", 0},
        {"0.0000000419095158576965332031249999999", 0},
        {"0.0000000419095158576965332031250000001", 1},
        {"1.", 11930465},
    };
    for (const auto& c : cases) EXPECT_EQ(Units(c.text), c.units) << c.text;
}

// Each length of decimals has its own arithmetic; zeros added change nothing.
TEST(SemicirclesTest, TrailingZerosChangeNothing) {
    for (const char* text : {"8.1234567", "-179.9999995", "0.0000004", "-45.0000419", "89.9999999"}) {
        const std::int32_t units = Units(text);
        std::string longer = text;
        // The counts must ascend, because longer is carried from one to the next and only ever
        // grows.
        for (std::size_t decimals : {9, 10, 19, 20, 31, 45}) {
            while (longer.size() - longer.find('.') - 1 < decimals) longer += '0';
            EXPECT_EQ(Units(longer), units) << longer;
        }
    }
}

// Against exact integer arithmetic done the other way round:
// round(M * 2^31 / (180 * 10^7)) as floor((M * 2^32 + 180e7) / 360e7).
TEST(SemicirclesTest, SevenDecimalsAgreeWithExactDivision) {
    std::mt19937_64 random(35);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t m = random() % 1800000001;  // up to 180 degrees
        const bool negative = random() % 2 != 0;
        // Adding half the divisor before dividing rounds halves up, and the sign comes later, so
        // halves go away from zero. The largest m, 1800000000, gives exactly 2^31, and its shifted
        // value of about 7.7 * 10^18 still fits 64 bits.
        const std::uint64_t magnitude = ((m << 32) + 1800000000) / 3600000000;
        std::string digits = std::to_string(m);
        // At least eight digits leave one before the point: m = 5 becomes 00000005 and then
        // 0.0000005.
        digits.insert(0, digits.size() < 8 ? 8 - digits.size() : 0, '0');
        const std::string text = (negative ? "-" : "") + digits.substr(0, digits.size() - 7) + "." +
                                 digits.substr(digits.size() - 7);
        const std::int64_t expected = negative ? -static_cast<std::int64_t>(magnitude) : magnitude;
        // Only +2^31 needs replacing, since -2^31 already fits.
        const std::int32_t wrapped =
            expected == (std::int64_t{1} << 31) ? kWest180 : static_cast<std::int32_t>(expected);
        ASSERT_EQ(Units(text), wrapped) << text;
    }
}

TEST(SemicirclesTest, TextsOfAnotherShapeOrBeyondTheLimitAreRefused) {
    const struct {
        const char* text;
        // The limit applies to the text's exact value, before rounding: 180 and a 1 in the 29th
        // decimal is refused although it would round to 180.
        int limit;
    } cases[] = {
        {"180.0000001", 180}, {"-180.00000000000000000000000000001", 180},
        {"181", 180},         {"90.0000001", 90},
        {"-91", 90},          {"99999999999999999999999", 180},
        {"1E18", 180},        {"", 180},
        {"-", 180},           {".5", 180},
        {"+1", 180},          {"1,5", 180},
        {"12a", 180},         {" 1", 180},
        {"1 ", 180},          {"1.2.3", 180},
        {"--1", 180},
    };
    for (const auto& c : cases) {
        // A refusal must leave the caller's value alone, hence a preset that is checked
        // afterwards.
        std::int32_t units = 7;
        EXPECT_FALSE(TextToSemicircles(c.text, c.limit, units)) << c.text;
        EXPECT_EQ(units, 7) << c.text;
    }
}

}  // namespace
}  // namespace velkor
