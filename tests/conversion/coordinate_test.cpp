#include "conversion/coordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "conversion/numeric_text.h"

namespace velkor {
namespace {

std::string Written(double value, int decimals) {
    char text[kMaxFixedLength];
    return std::string(text, WriteFixed(text, value, decimals));
}

// Short coordinates are compared and written without their double, by a
// close value and by their digits; everything must come out as the double's.
// Compared with limits on and beside the double itself, where the close
// value cannot decide.
void ExpectAsItsDouble(const std::string& text) {
    double exact = 0;
    ASSERT_TRUE(TryParseDecimalAsDouble(text, exact)) << text;
    const double limits[] = {exact,
                             std::nextafter(exact, INFINITY),
                             std::nextafter(exact, -INFINITY),
                             exact * (1 + 1e-13),
                             exact * (1 - 1e-13),
                             exact + 1,
                             exact - 1,
                             -exact,
                             0.0,
                             INFINITY,
                             -INFINITY};
    for (const double limit : limits) {
        Coordinate at;
        ASSERT_TRUE(at.Read(text));
        EXPECT_EQ(at.AtLeast(limit), exact >= limit) << text << " " << limit;
        EXPECT_EQ(at.AtMost(limit), exact <= limit) << text << " " << limit;
    }
    for (int decimals = 0; decimals <= 10; ++decimals) {
        Coordinate at;
        ASSERT_TRUE(at.Read(text));
        char written[kMaxFixedLength];
        EXPECT_EQ(std::string(written, at.Write(written, decimals)), Written(exact, decimals))
            << text << " with " << decimals;
    }
}

TEST(CoordinateTest, ComparesAndWritesAsItsDouble) {
    for (const char* text : {"-77.911124",  "42.13424",   "0",
                             "-0",          "-0.0000004", "0.5",
                             "-2.5",        "9.9999996",  "-9999999.9999999",
                             "0.0000001",   "180",        "+12.3",
                             ".5",          "7.",         "-77.9111245",
                             "77.91112450", "1.00000050", "49.1",
                             "8.1",         "007.50",     "-00.5",
                             "0.0",         "10",         "-7",
                             "0.50",        "-0.5",       "1234567.1234567",
                             "+0.1"}) {
        ExpectAsItsDouble(text);
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int whole = 1 + static_cast<int>(random() % 7), decimals = static_cast<int>(random() % 8);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        if (decimals > 0) text += '.';
        for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
        // Halves at the places written, which the digits cannot round.
        if (decimals > 0 && random() % 4 == 0) text.back() = '5';
        ExpectAsItsDouble(text);
    }
}

TEST(CoordinateTest, OtherTextsGoThroughTheirDouble) {
    for (const char* text : {"1e2", " 5", "12345678.5", "0.123456789", "-1.5E-3"}) ExpectAsItsDouble(text);
    Coordinate big;
    ASSERT_TRUE(big.Read("1e400"));
    EXPECT_TRUE(big.Overflowed());
    Coordinate none;
    EXPECT_FALSE(none.Read("x"));
    EXPECT_FALSE(none.Read(""));
    Coordinate small;
    ASSERT_TRUE(small.Read("-12.5"));
    EXPECT_FALSE(small.Overflowed());
}

// A coordinate found inside a box's sure range lies strictly inside its
// bounds, as the doubles' comparisons find; and the range of the whole
// world holds every short coordinate of it (below 180 degrees).
TEST(CoordinateTest, TheSureRangeHoldsOnlyWhatTheBoundsHold) {
    const auto bound = [](const char* text) {
        BoxBound b{};
        EXPECT_TRUE(TryParseBoxBound(text, b)) << text;
        return b;
    };
    const char* bounds[] = {
        "-180.0", "180.0",      "-180",        "180.00000004", "-179.99999996", "179.9999999",
        "-100",   "100",        "99.99999995", "-0.5",         "0.5",           "1",
        "-1",     "0",          "-0",          "1e300",        "-1e300",        "1234567.5",
        "-7",     "7.00000001", "90",          "-90"};
    std::mt19937_64 random(23);
    for (const char* lower : bounds) {
        for (const char* upper : bounds) {
            const BoxBound low = bound(lower), high = bound(upper);
            const SureInside range = SureInside::Of(low, high);
            for (int i = 0; i < 2000; ++i) {
                std::string text = random() % 2 ? "-" : "";
                const int whole = 1 + static_cast<int>(random() % 7),
                          decimals = static_cast<int>(random() % 8);
                const int lead = static_cast<int>(random() % 4);  // small values are as common as large ones
                for (int d = 0; d < whole; ++d)
                    text += static_cast<char>('0' + (d < lead ? 0 : random() % 10));
                if (decimals > 0) text += '.';
                for (int d = 0; d < decimals; ++d)
                    text += static_cast<char>(random() % 5 ? '9' : '0' + random() % 10);
                Coordinate at;
                ASSERT_TRUE(at.Read(text));
                if (at.SurelyInside(range)) {
                    ASSERT_TRUE(at.Above(low) && at.Below(high)) << lower << " " << upper << " " << text;
                }
            }
        }
    }
    const SureInside world = SureInside::Of(bound("-180.0"), bound("180.0"));
    for (const char* text : {"179.9999999", "-179.9999999", "0", "-0.0", "99.5", "-100"}) {
        Coordinate at;
        ASSERT_TRUE(at.Read(text));
        EXPECT_TRUE(at.SurelyInside(world)) << text;
    }
    for (const char* text : {"180", "-180.0", "1e2", "180.0000001"}) {
        Coordinate at;
        ASSERT_TRUE(at.Read(text));
        EXPECT_FALSE(at.SurelyInside(world)) << text;
    }
    // A box that keeps less than one degree either side of zero has no sure range.
    Coordinate zero;
    ASSERT_TRUE(zero.Read("0"));
    EXPECT_FALSE(zero.SurelyInside(SureInside::Of(bound("-0.5"), bound("0.5"))));
}

// The digits give the double's text, or nothing where they cannot tell.
TEST(CoordinateTest, DigitsGiveTheTextOrStepAside) {
    ShortDecimal d{};
    char text[kMaxFixedLength];
    ASSERT_TRUE(ReadShortDecimal("-77.9111245", d));
    EXPECT_EQ(WriteFixed(text, d, 6), nullptr);  // exactly half dropped
    EXPECT_EQ(std::string(text, WriteFixed(text, d, 7)), "-77.9111245");
    EXPECT_EQ(std::string(text, WriteFixed(text, d, 5)), "-77.91112");
    EXPECT_EQ(WriteFixed(text, d, 9), nullptr);  // more decimals than the digits can vouch for
    ASSERT_TRUE(ReadShortDecimal("-0.0000004", d));
    EXPECT_EQ(std::string(text, WriteFixed(text, d, 6)), "0.000000");  // zero has no sign
    ASSERT_TRUE(ReadShortDecimal("9.9999996", d));
    EXPECT_EQ(std::string(text, WriteFixed(text, d, 6)), "10.000000");
}

}  // namespace
}  // namespace velkor
