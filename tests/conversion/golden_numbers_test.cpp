// The golden table of number texts, made once on the x87 unit: every
// platform must read each text to the same bits, see the same double,
// compare it with a bound the same way and write the same texts.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "conversion/numeric_text.h"

namespace velkor {
namespace {

// Gives at least one field: an empty row yields one empty string, so front() on the result is
// valid. A tab at the end yields an empty last field.
std::vector<std::string> Split(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = row.find('\t'); tab != std::string::npos; tab = row.find('\t', start)) {
        fields.push_back(row.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(row.substr(start));
    return fields;
}

// Pads with zeros to the given width, so that columns keep their length; 24 bytes hold the 16
// digits of a full 64-bit value and the NUL.
std::string Hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*" PRIX64, digits, value);
    return text;
}

// What this platform makes of one text, in the table's form.
std::string Row(const std::string& text) {
    Extended value;
    try {
        value = ParseDecimal(text);
    } catch (const ConversionError&) {
        return text + "\tinvalid";
    }
    // The sign sits in bit 15 above the 15-bit exponent. For -8.25 that is 8000 | 4002 = C002, and
    // with the significand the column reads C0028400000000000000.
    const std::uint64_t signExponent = (value.Negative() ? 0x8000u : 0u) | value.BiasedExponent();
    std::string row = text + "\t" + Hex(signExponent, 4) + Hex(value.Significand(), 16) + "\t";
    double coordinate = 0;
    // Compared as bits, since == would take -0 for 0.
    if (!TryParseDecimalAsDouble(text, coordinate) ||
        std::bit_cast<std::uint64_t>(coordinate) != std::bit_cast<std::uint64_t>(value.ToDouble())) {
        return text + "\tthe double read directly differs from the extended value narrowed";
    }
    if (std::isinf(coordinate)) {
        // Beyond the double range the comparison and the three texts are dashes, which keeps the
        // number of columns.
        row += "inf\t-\t-\t-\t-";
    } else {
        // Shows to which side narrowing moved the value: 49.1 gives "<", 8.1 gives ">".
        const char compared = value < coordinate ? '<' : value > coordinate ? '>' : '=';
        row += Hex(std::bit_cast<std::uint64_t>(coordinate), 16) + "\t" + compared + "\t" +
               FormatFixed(coordinate, 5) + "\t" + FormatFixed(coordinate, 6) + "\t" +
               FormatFixed(coordinate, 7);
    }
    // Formats the extended value itself, so 1e4000 has a text here although its double is
    // infinite.
    return row + "\t" + FormatFixed(value, 6);
}

TEST(GoldenNumbersTest, EveryRowComesOutTheSame) {
    const char* path = std::getenv("VELKOR_GOLDEN_NUMBERS");
    std::ifstream table(path ? path : VELKOR_GOLDEN_NUMBERS, std::ios::binary);
    ASSERT_TRUE(table) << "golden table missing: " << (path ? path : VELKOR_GOLDEN_NUMBERS);
    // Parsing and formatting follow the separator set last, which another test may have changed.
    SetDecimalSeparator('.');
    std::string expected;
    int rows = 0, differing = 0;
    while (std::getline(table, expected)) {
        ++rows;
        const std::string text = Split(expected).front();
        const std::string actual = Row(text);
        // Counts a row only when it differs; the first 20 are printed, the rest just add to the
        // total.
        if (actual != expected && ++differing <= 20) {
            ADD_FAILURE() << "golden:  " << expected << "\nthis:    " << actual;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << rows << " rows";
    // An empty or cut-off table would otherwise pass with no differing row.
    EXPECT_GT(rows, 50000);
}

}  // namespace
}  // namespace velkor
