#include "conversion/numeric_text.h"
#include "conversion/decimal_in_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "tests/conversion/oracle/extended_operands.h"

namespace velkor {
namespace {

using test::SameBits;

Extended X(double value) { return Extended::FromDouble(value); }

std::string DecimalFailure(std::string_view text) {
    try {
        ParseDecimal(text);
    } catch (const ConversionError& error) {
        return error.message();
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

Extended Bits(bool negative, std::uint16_t exponent, std::uint64_t significand) {
    return Extended::FromBits(negative, exponent, significand);
}

// The bits as the x87 unit gives them for the same texts.
TEST(ParseDecimalTest, ReadsValidTexts) {
    const struct {
        const char* text;
        Extended value;
    } cases[] = {
        {" -8.25 ", Bits(true, 0x4002, 0x8400000000000000ULL)},
        {"+.5", Bits(false, 0x3FFE, 0x8000000000000000ULL)},
        {".", Bits(false, 0x0000, 0)},
        {"-.", Bits(true, 0x0000, 0)},
        {"5.", Bits(false, 0x4001, 0xA000000000000000ULL)},
        {"1e", Bits(false, 0x3FFF, 0x8000000000000000ULL)},
        {"2E+", Bits(false, 0x4000, 0x8000000000000000ULL)},
        {"3e-", Bits(false, 0x4000, 0xC000000000000000ULL)},
        {"2.5E-3", Bits(false, 0x3FF6, 0xA3D70A3D70A3D70AULL)},
        {"49.1", Bits(false, 0x4004, 0xC466666666666666ULL)},
        {"8.1", Bits(false, 0x4002, 0x819999999999999AULL)},
        {"  180.0", Bits(false, 0x4006, 0xB400000000000000ULL)},
        {"007.50", Bits(false, 0x4001, 0xF000000000000000ULL)},
        {"1e0499", Bits(false, 0x4678, 0xC7C265EA160544ACULL)},
        {"1e0000000002", Bits(false, 0x4005, 0xC800000000000000ULL)},
        {"18446744073709551615",
         Bits(false, 0x403E, 0xFFFFFFFFFFFFFFFFULL)},  // 20 digits: rounded while built
        {"123456789.123456789e-5", Bits(false, 0x4009, 0x9A522C2A3D04EED1ULL)},
        {"1e4000", Bits(false, 0x73E6, 0xD1BA8323FE558C62ULL)},
        {"1e-4950", Bits(false, 0x0000, 3)},  // a subnormal
        {"1e-4999", Bits(false, 0x0000, 0)},  // far below the smallest subnormal: zero, no failure
    };
    for (const auto& c : cases) EXPECT_PRED2(SameBits, ParseDecimal(c.text), c.value) << c.text;
}

TEST(ParseDecimalTest, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(ParseDecimal("-0").Negative());
    EXPECT_FALSE(ParseDecimal("0").Negative());
    EXPECT_TRUE(ParseDecimal("-0") == Extended());
    EXPECT_EQ(FormatFixed(ParseDecimal("-0"), 6), "0.000000");
}

TEST(ParseDecimalTest, ReachesBeyondTheDoubleRange) {
    const Extended big = ParseDecimal("1e4000");
    EXPECT_TRUE(big.IsFinite());
    EXPECT_TRUE(std::isinf(big.ToDouble()));
    EXPECT_TRUE(ParseDecimal("0." + std::string(10000, '0') + "1").IsZero());
    EXPECT_PRED2(SameBits, ParseDecimal("1e" + std::string(5000, '0')), Extended::FromUint64(1));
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
    EXPECT_TRUE(ParseDecimal("49.1") < 49.1);
    EXPECT_TRUE(ParseDecimal("8.1") > 8.1);
}

// Short decimals become doubles by the processor's division where that is
// proven to give the two roundings of the extended path; the rest take that
// path. Either way the double is the extended value's.
TEST(ParseDecimalTest, DoublesOfShortTextsAreTheExtendedValuesNarrowed) {
    const auto same = [](const std::string& text) {
        double quick = 0;
        Extended exact;
        return TryParseDecimalAsDouble(text, quick) && TryParseDecimal(text, exact) &&
               BitCast<std::uint64_t>(quick) == BitCast<std::uint64_t>(exact.ToDouble());
    };
    // Where the one rounding of a double division and the two of the
    // extended path part ways (found by search).
    for (const char* text :
         {"9772323.489298", "7053810.7912335", "105679.698891", "-976.7329656", "334.249606", "-833.1564166",
          "614.844538", "541.571078", "6816061.5945909", "9303575.230033"}) {
        EXPECT_PRED1(same, text);
    }
    // Zeros keep their sign; powers of two and their neighbours (a narrower
    // gap below them); no fraction; the longest short texts.
    for (const char* text :
         {"-0.0", "0", "-.000", "1", "2.0", "0.5", "-0.25", "1024", "0.1250000", "0.1249999", "4096.0000001",
          "4095.9999999", "-9999999.9999999", "0.0000001", "7", "+3.1"}) {
        EXPECT_PRED1(same, text);
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 1000000; ++i) {
        const int decimals = static_cast<int>(random() % 8);
        const int whole = static_cast<int>(random() % 8);
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        if (decimals > 0) text += '.';
        for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
        if (whole + decimals == 0) text += '0';
        ASSERT_PRED1(same, text);
    }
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
        Extended value;
        int decimals;
        const char* text;
    } cases[] = {
        {X(8.1234567), 6, "8.123457"},
        {X(-180.0), 6, "-180.000000"},
        {X(49.1), 5, "49.10000"},
        {X(0.0078125), 6, "0.007813"},  // exactly halfway: away from zero
        {X(0.015625), 5, "0.01563"},
        {X(12.3456785), 6, "12.345679"},  // the double lies just below the halfway point
        {X(-0.0000004), 6, "0.000000"},   // a negative number rounded to zero loses its sign
        {X(-0.0), 6, "0.000000"},
        {X(1e18), 6, "1E18"},
        {X(-1.5e20), 6, "-1.5E20"},
        {X(12345678901234.56), 6, "12345678901234.560600"},  // 18 digits by successive roundings
        {X(-179.9999999), 6, "-180.000000"},
        {X(0.0000005), 6, "0.000000"},
        {X(0.000001), 6, "0.000001"},
        {X(999999.9999995), 6, "999999.999999"},
        {X(0.0), 0, "0"},
        {X(0.5), 0, "1"},
        {X(0.4), 0, "0"},
        {X(9.5), 0, "10"},
        {X(99.96), 1, "100.0"},
        {X(123.0), 0, "123"},
        {X(1e17), 2, "100000000000000000.00"},
        {Bits(false, 0x403A, 0xDE0B6B3A763FFFF0ULL), 0, "999999999999999999"},
        {Bits(false, 0x403A, 0xDE0B6B3A763FFFF8ULL), 0, "1E18"},  // 999999999999999999.5
        {X(1e-300), 18, "0.000000000000000000"},
        {X(0.000123), 18, "0.000123000000000000"},
        {X(std::numeric_limits<double>::max()), 6, "1.79769313486231571E308"},
        {X(std::numeric_limits<double>::denorm_min()), 18, "0.000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
    }
}

// Doubles take a shortcut through integer arithmetic where it is sure to
// give the program's text; near a tie, or with many digits, they take the
// general path. Either way the text is the general path's.
TEST(FormatFixedTest, TheShortcutForDoublesWritesWhatTheGeneralPathWrites) {
    // Found by fuzzing: a whole part beyond 64 bits must not reach the shortcut.
    const double large = BitCast<double>(std::uint64_t{0x429AD7F29ABCBF48});
    std::string general;
    AppendFixed(general, Extended::FromDouble(large), 9);
    EXPECT_EQ(FormatFixed(large, 9), general);

    std::mt19937_64 random(99);
    for (int i = 0; i < 1000000; ++i) {
        double value;
        switch (i % 5) {
            case 4:  // large, so that many decimals carry the whole part beyond 64 bits
                value =
                    std::ldexp(static_cast<double>(random() >> 11), 30 + static_cast<int>(random() % 30)) *
                    1e-16;
                break;
            case 0:  // coordinates
                value = static_cast<double>(static_cast<std::int64_t>(random() % 360000000000ULL) -
                                            180000000000LL) /
                        1e9;
                break;
            case 1:  // halfway and nearly halfway at 5 to 7 decimals
                value = (static_cast<double>(random() % 36000000) + 0.5) / 1e6 +
                        static_cast<double>(static_cast<int>(random() % 5) - 2) * 1e-17;
                break;
            case 2:  // binary fractions, exact ties included
                value = std::ldexp(static_cast<double>(random() % (1ULL << 40)),
                                   -static_cast<int>(random() % 60));
                break;
            default:  // any bits at all
                value = BitCast<double>(random());
                break;
        }
        const int decimals = static_cast<int>(random() % 10);
        std::string general;
        AppendFixed(general, Extended::FromDouble(value), decimals);
        ASSERT_EQ(FormatFixed(value, decimals), general) << BitCast<std::uint64_t>(value) << " " << decimals;
    }
}

TEST(FormatFixedTest, NonFiniteValuesGiveAHarmlessWord) {
    EXPECT_EQ(FormatFixed(Extended::Infinity(), 6), "INF");
    EXPECT_EQ(FormatFixed(Extended::Infinity(true), 5), "-INF");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 6), "NAN");
}

TEST(FormatFixedTest, ExtremeExtendedValuesDoNotBreakIt) {
    EXPECT_EQ(FormatFixed(Bits(false, 0x7FFE, ~0ULL), 6), "1.18973149535723176E4932");  // the largest
    EXPECT_EQ(FormatFixed(Bits(false, 0, 1), 18), "0.000000000000000000");              // the smallest
    EXPECT_EQ(FormatFixed(ParseDecimal("1e4000"), 0), "1E4000");
}

// The reader by words of a window must read every text as the plain short
// reader does, whatever bytes follow the text in the window (they are read
// but are none of the text's), with either separator.
TEST(ReadShortDecimalTest, TheWindowReaderReadsWhatThePlainOneReads) {
    const auto same = [](std::string_view text, std::string_view after) {
        std::string window(text);
        window += after;
        window.resize(std::max(window.size(), text.size() + kShortDecimalWindow), '7');
        ShortDecimal plain{}, words{};
        const bool plainRead = ReadShortDecimal(text, plain);
        const bool wordsRead =
            ReadShortDecimalInWindow(std::string_view(window).substr(0, text.size()), words);
        if (plainRead != wordsRead) return false;
        return !plainRead || (plain.negative == words.negative && plain.m == words.m &&
                              plain.decimals == words.decimals && plain.asWritten == words.asWritten);
    };
    const std::string digits20 = "12345678901234567890";
    std::vector<std::string> texts = {"",
                                      "-",
                                      "+",
                                      ".",
                                      "-.",
                                      "+.",
                                      "5.",
                                      ".5",
                                      "-0",
                                      "0",
                                      "00",
                                      "007.50",
                                      "-0.0",
                                      "0.0000000",
                                      "1e5",
                                      "1.5e3",
                                      " 5",
                                      "5 ",
                                      "--5",
                                      "+-5",
                                      "5.5.5",
                                      "5,5",
                                      "x",
                                      "-x",
                                      "1234567.",
                                      ".1234567",
                                      "12345678.",
                                      ".12345678",
                                      "1234567.1234567",
                                      "-1234567.1234567",
                                      "+1234567.1234567",
                                      "12345678.1234567",
                                      "1234567.12345678",
                                      "-77.911124",
                                      "42.13424"};
    // Digit runs of 1 to 20 on either side, around the borders of a word
    // and of the short shape, with and without sign and separator.
    for (std::size_t w = 0; w <= 20; ++w) {
        for (std::size_t f = 0; f <= 20; f += (f < 9 ? 1 : 11)) {
            for (const char* sign : {"", "-", "+"}) {
                texts.push_back(sign + digits20.substr(0, w) + (f > 0 ? "." + digits20.substr(20 - f) : ""));
                texts.push_back(sign + digits20.substr(0, w) + ".");
            }
        }
    }
    for (const char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        for (std::string text : texts) {
            if (separator == ',') {
                for (char& c : text) c = c == '.' ? ',' : c == ',' ? '.' : c;
            }
            for (const char* after : {"", "9", "99999999", ".5", ",5", "\0", "\"", " ", "-", "e7"}) {
                EXPECT_PRED2(same, text, after) << separator;
            }
        }
    }
    SetDecimalSeparator('.');
    // Random texts of the bytes that matter, followed by more of them.
    const char alphabet[] = {'0', '1', '5', '9', '.', '.', '-', '+', ',', 'e', ' ', '\0', '/', ':'};
    std::mt19937_64 random(17);
    for (int i = 0; i < 300000; ++i) {
        std::string text(random() % 18, ' ');
        for (char& c : text)
            c = random() % 3 ? static_cast<char>('0' + random() % 10) : alphabet[random() % 14];
        std::string after(random() % 4, ' ');
        for (char& c : after) c = alphabet[random() % 14];
        ASSERT_PRED2(same, text, after);
    }
}

TEST(DecimalSeparatorTest, ParseAndFormatUseTheCurrentSeparator) {
    SetDecimalSeparator(',');
    EXPECT_TRUE(ParseDecimal("8,5") == X(8.5));
    EXPECT_THROW(ParseDecimal("8.5"), ConversionError);
    EXPECT_EQ(FormatFixed(-2.25, 3), "-2,250");
    EXPECT_EQ(FormatFixed(1.5e20, 1), "1,5E20");
    SetDecimalSeparator('.');
    EXPECT_TRUE(ParseDecimal("8.5") == X(8.5));
    EXPECT_EQ(FormatFixed(-2.25, 3), "-2.250");
}

}  // namespace
}  // namespace velkor
