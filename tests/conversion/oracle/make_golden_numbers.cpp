// Writes the golden table of number texts on x87 hardware (long double is
// the 80-bit extended format there). Run once and committed:
//   make_golden_numbers | gzip -9n > tests/data/golden_numbers.tsv.gz
// Each row: text, the extended value's bits (sign and exponent, significand),
// the bits of the double a run sees (or "inf" where it overflows), how the
// extended value compares with that double as a bound does (<, =, >), then
// FormatFixed of the double at 5, 6 and 7 decimals and of the extended value
// at 6. A text that ParseDecimal refuses has the single field "invalid".
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "tests/conversion/oracle/x87_bits.h"
#include "tests/conversion/oracle/x87_reference.h"

namespace {

// One generator with a fixed seed feeds the text builders and the choice of kind in main, so
// repeated runs of one build write the same rows. A draw added, dropped or moved changes the
// random rows that follow it.
std::mt19937_64 draw(20261215);

std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + draw() % 10);
    return digits;
}

std::string Sign() {
    const auto r = draw() % 10;
    return r < 4 ? "-" : r == 4 ? "+" : "";
}

std::string Coordinate() {
    return Sign() + std::to_string(draw() % 181) + "." + Digits(1 + static_cast<int>(draw() % 9));
}

std::string Bound() {
    std::string text = std::string(draw() % 4 == 0 ? " " : "") + Sign() + std::to_string(draw() % 181);
    const int decimals = static_cast<int>(draw() % 8);
    // The second draw is taken only when decimals is 0; half of those texts then end in a bare
    // separator, such as "17.", which ParseDecimal accepts.
    if (decimals > 0 || draw() % 2) text += "." + Digits(decimals);
    if (draw() % 4 == 0) text += " ";
    return text;
}

// With 20 to 40 digits these texts pass the 19 that ParseDecimal gathers exactly in an integer, so
// its rounded m * 10 + digit steps run as well.
std::string LongDigits() {
    const int count = 20 + static_cast<int>(draw() % 21);
    std::string digits = Digits(count);
    digits[0] = static_cast<char>('1' + draw() % 9);
    const std::size_t point = draw() % (digits.size() + 1);
    return Sign() + digits.substr(0, point) + "." + digits.substr(point);
}

// Both low and high can be drawn. ParseDecimal stops reading exponent digits once it has reached
// 500, so "e-4999" is read whole (499, then 4999), while "e-5000" stops at 500 with a digit left
// over and is refused.
std::string WithExponent(int low, int high) {
    const int count = 1 + static_cast<int>(draw() % 19);
    std::string digits = Digits(count);
    const std::size_t point = draw() % (digits.size() + 1);
    const int exponent = low + static_cast<int>(draw() % static_cast<unsigned>(high - low + 1));
    return Sign() + digits.substr(0, point) + "." + digits.substr(point) + (draw() % 2 ? "e" : "E") +
           std::to_string(exponent);
}

// m / 2^p written exactly: the halfway cases of FormatFixed's last decimal.
std::string ExactBinaryFraction() {
    const int p = 1 + static_cast<int>(draw() % 26);
    // m stays below 180 * 2^p, so the value is below 180. p decimals write it in full, as m / 2^p
    // = m * 5^p / 10^p: with p = 7 and m = 1 the text is 0.0078125, halfway at 6 decimals.
    const std::uint64_t m = draw() % (180ULL << p);
    char text[128];
    std::snprintf(text, sizeof text, "%s%.*Lf", draw() % 2 ? "-" : "", p,
                  std::ldexp(static_cast<long double>(m), -p));
    return text;
}

// A double written with 17 significant digits, and a near-halfway variant.
std::string RoundTripDouble() {
    // The shift leaves 53 bits and the divisor is 2^53, so the fraction lies in [0, 1) and the
    // value in [-180, 180).
    const double value = (static_cast<double>(draw() >> 11) / 9007199254740992.0 - 0.5) * 360.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", draw() % 2 ? 17 : 9, value);
    std::string s = text;
    if (draw() % 3 == 0 && s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
        // Keeps up to 5, 6 or 7 decimals and adds a 5: 12.3456789 cut at 5 becomes 12.345675.
        // Texts with an exponent are left alone, since the cut would drop it.
        s = s.substr(0, s.find('.') + 1 + 5 + draw() % 3) + "5";
    }
    return s;
}

const char* const kHardCases[] = {
    "49.1",
    "8.1",
    "-131.619923",
    "2.19030532",
    "27.2242365",
    "12.3456785",
    "0.0078125",
    "0.015625",
    "-0",
    "0",
    ".",
    "-.",
    "5.",
    ".5",
    "1e",
    "2E+",
    "3e-",
    "1e4000",
    "1e4932",
    "1.18973149535723176e4932",
    "1.18973149535723177e4932",
    "1e4933",
    "1e-4950",
    "3.6451995318824746e-4951",
    "1.8225997659412373e-4951",
    "1e-4951",
    "1e-4999",
    "1e-5119",
    "1e-5120",
    "1e0499",
    "1e40000",
    "1.7976931348623157e308",
    "1.7976931348623158e308",
    "1.7976931348623159e308",
    "4.9406564584124654e-324",
    "2.4703282292062327e-324",
    "2.4703282292062328e-324",
    "999999999999999999",
    "999999999999999999.5",
    "1000000000000000000",
    "18446744073709551615",
    "18446744073709551616",
    "9223372036854775807.5",
    "0.5",
    "1.5",
    "2.5",
    "-179.9999999",
    "999999.9999995",
    "0.0000005",
    "0.000001",
    "123456789012345678901234567890",
    "  -8.25  ",
    "+.5",
    "8,5",
    "",
    "-",
    "1 000",
    "- 5",
    "0x10",
    "1.2.3",
    "e5",
    "\x31\x65\x35\x30\x30",
};

void Row(const std::string& text) {
    long double value;
    try {
        value = velkor::x87::ParseDecimal(text);
    } catch (const velkor::ConversionError&) {
        std::printf("%s\tinvalid\n", text.c_str());
        return;
    }
    const velkor::Extended bits = velkor::x87::FromX87(value);
    const double coordinate = static_cast<double>(value);
    // Four hex digits of sign and exponent, then sixteen of significand with its explicit leading
    // one: 1.0 gives 3FFF8000000000000000.
    std::printf("%s\t%04X%016" PRIX64 "\t", text.c_str(),
                (bits.Negative() ? 0x8000u : 0u) | bits.BiasedExponent(), bits.Significand());
    if (std::isinf(coordinate)) {
        // Four dashes take the place of the comparison and the three texts, so the last column
        // stays the eighth.
        std::printf("inf\t-\t-\t-\t-");
    } else {
        std::uint64_t bits;
        std::memcpy(&bits, &coordinate, 8);
        // Widening a double is exact, so the comparison shows which way the narrowing rounded: '<'
        // means the double lies above the extended value.
        const long double widened = coordinate;
        const char compared = value < widened ? '<' : value > widened ? '>' : '=';
        std::printf(
            "%016" PRIX64 "\t%c\t%s\t%s\t%s", bits, compared, velkor::x87::FormatFixed(widened, 5).c_str(),
            velkor::x87::FormatFixed(widened, 6).c_str(), velkor::x87::FormatFixed(widened, 7).c_str());
    }
    std::printf("\t%s\n", velkor::x87::FormatFixed(value, 6).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(velkor::x87::kAvailable, "the golden table is made on x87 hardware");
    // The builders write a point and ParseDecimal takes only the separator that is set, so this
    // must come before the first Row. It also makes "8,5" invalid.
    velkor::SetDecimalSeparator('.');
    const int rows = argc > 1 ? std::atoi(argv[1]) : 80000;
    for (const char* text : kHardCases) Row(text);
    for (int i = 0; i < rows; ++i) {
        const auto kind = draw() % 100;
        if (kind < 35)
            Row(Coordinate());
        else if (kind < 50)
            Row(Bound());
        else if (kind < 60)
            Row(LongDigits());
        else if (kind < 70)
            Row(WithExponent(-400, 400));
        else if (kind < 73)
            Row(WithExponent(-5100, 4950));
        else if (kind < 88)
            Row(ExactBinaryFraction());
        else
            Row(RoundTripDouble());
    }
    return 0;
}
