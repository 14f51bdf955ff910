// The program's number text on the x87 unit: ParseDecimal and FormatFixed
// computed in long double, which is the 80-bit extended format with GCC and
// Clang on x86. The tests hold the software extended arithmetic to it.
#include "tests/conversion/oracle/x87_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"

namespace velkor::x87 {

namespace {

using Extended = long double;

#include "tests/conversion/oracle/x87_powers_of_ten.inc"

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// m * 10^scale (or m / 10^-scale), the power applied as up to three rounded
// factors: 10^(|s| mod 32), 10^(32 * ((|s| div 32) mod 16)), 10^(512 * (|s| div 512)).
// Callers keep |scale| below 5120, the reach of the tables.
Extended ScaleByPowerOfTen(Extended m, long long scale) {
    const long long a = scale < 0 ? -scale : scale;
    const Extended units = kPow10Units[a % 32];
    const long long thirty2s = (a / 32) % 16;
    const long long fiveTwelves = a / 512;
    if (scale >= 0) {
        m *= units;
        if (thirty2s != 0) m *= kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m *= kPow10FiveTwelves[fiveTwelves];
    } else {
        m /= units;
        if (thirty2s != 0) m /= kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m /= kPow10FiveTwelves[fiveTwelves];
    }
    return m;
}

[[noreturn]] void FailDecimal(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert");
}

constexpr std::uint64_t kPow10Int[19] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL};

// x (0 <= x < 2^64) rounded to a whole number, ties to even: below 2^63,
// adding 2^63 leaves no bits below the units, and the sum rounds as the
// arithmetic does (to nearest, ties to even); the subtraction is exact. This
// is what nearbyintl gives, without its cost of saving the FPU state.
Extended RoundToWhole(Extended x) {
    constexpr Extended k2To63 = 0x1p63L;
    return x < k2To63 ? (x + k2To63) - k2To63 : x;
}

// The b with 2^b <= magnitude < 2^(b+1), read off the exponent field of a
// normal extended number.
int BinaryExponent(Extended magnitude) {
    std::uint16_t signAndExponent = 0;
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&magnitude) + 8, 2);
    const int biased = signAndExponent & 0x7FFF;
    return biased != 0 ? biased - 16383 : std::ilogb(magnitude);  // subnormals are rare
}

// A whole extended number 1 <= x < 2^64 as an integer, read off its bits: a
// plain conversion would switch the FPU's rounding mode there and back.
std::uint64_t WholeBits(Extended x) {
    std::uint64_t significand = 0;
    std::memcpy(&significand, &x, 8);
    return significand >> (63 - BinaryExponent(x));
}

// |value| rounded to 18 significant digits d1..d18 (as one whole number) and
// a decimal exponent, |value| ~ 0.d1..d18 x 10^exponent, by the program's own
// sequence of extended roundings.
struct Digits18 {
    std::uint64_t whole;
    int exponent;
};

Digits18 EighteenDigits(Extended magnitude) {
    const int b = BinaryExponent(magnitude);
    // floor(b * 19728 / 65536) + 1; the shift is an arithmetic floor division.
    int exponent = ((b * 19728) >> 16) + 1;
    Extended scaled = RoundToWhole(ScaleByPowerOfTen(magnitude, 18 - exponent));
    if (scaled >= 1e18L) {
        scaled /= 10.0L;
        ++exponent;
    }
    return {WholeBits(RoundToWhole(scaled)), exponent};
}

}  // namespace

Extended ParseDecimal(std::string_view text) {
    const std::size_t end = text.size();
    std::size_t pos = 0;
    while (pos < end && text[pos] == ' ') ++pos;

    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    // M = M x 10 + digit, rounded at each step: exact, and so done in whole
    // numbers, while M has at most 19 digits.
    std::uint64_t exact = 0;
    int exactDigits = 0;
    Extended m = 0.0L;
    const auto addDigit = [&](char digit) {
        if (exactDigits < 19) {
            exact = exact * 10 + static_cast<std::uint64_t>(digit - '0');
            if (++exactDigits == 19) m = static_cast<Extended>(exact);
        } else {
            m = m * 10.0L + static_cast<Extended>(digit - '0');
        }
    };
    bool sawMantissa = false;
    long long fractionDigits = 0;
    while (pos < end && IsDigit(text[pos])) {
        addDigit(text[pos]);
        sawMantissa = true;
        ++pos;
    }
    if (pos < end && text[pos] == DecimalSeparator()) {
        sawMantissa = true;
        ++pos;
        while (pos < end && IsDigit(text[pos])) {
            addDigit(text[pos]);
            ++fractionDigits;
            ++pos;
        }
    }
    if (!sawMantissa) FailDecimal(text);
    if (exactDigits < 19) m = static_cast<Extended>(exact);

    long long exponent = 0;
    if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        // Digits are taken only while the exponent is below 500; a digit left
        // over fails the text below.
        while (pos < end && IsDigit(text[pos]) && exponent < 500) {
            exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (negativeExponent) exponent = -exponent;
    }

    while (pos < end && text[pos] == ' ') ++pos;
    if (pos != end || std::isinf(m)) FailDecimal(text);

    const long long scale = exponent - fractionDigits;
    if (scale <= -5120) {
        m = 0.0L;
    } else {
        m = ScaleByPowerOfTen(m, scale);
        if (std::isinf(m)) FailDecimal(text);
    }
    return negative ? -m : m;
}

void AppendFixed(std::string& out, Extended value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }

    std::uint64_t kept = 0;  // the kept significant digits, as a whole number
    int count = 0;           // how many there are
    int exponent = 0;        // value = 0.kept x 10^exponent
    if (value != 0.0L) {
        const Digits18 d = EighteenDigits(std::fabs(value));
        exponent = d.exponent;
        const int keep = exponent + decimals;
        if (keep >= 18) {
            kept = d.whole;
            count = 18;
        } else if (keep >= 0) {
            // Only the first dropped digit decides the rounding.
            kept = d.whole / kPow10Int[18 - keep];
            count = keep;
            if ((d.whole / kPow10Int[17 - keep]) % 10 >= 5 && ++kept == kPow10Int[keep]) {
                kept = 1;  // all nines (or no digit at all) carried over
                count = 1;
                ++exponent;
            }
        }
        while (count > 0 && kept % 10 == 0) {
            kept /= 10;
            --count;
        }
        if (count == 0) exponent = 0;
    }
    char digits[18];
    for (int i = count - 1; i >= 0; --i, kept /= 10) digits[i] = static_cast<char>('0' + kept % 10);

    // Laid out in a local buffer: at most a sign, 18 digits, 18 zeros, the
    // separator and 18 decimals.
    char text[64];
    char* p = text;
    const char separator = DecimalSeparator();
    if (value < 0 && count > 0) *p++ = '-';
    if (exponent > 18) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = separator;
            p = std::copy(digits + 1, digits + count, p);
        }
        *p++ = 'E';
        out.append(text, p);
        out += std::to_string(exponent - 1);
        return;
    }

    int used = 0;
    if (exponent > 0) {
        used = std::min(exponent, count);
        p = std::copy(digits, digits + used, p);
        p = std::fill_n(p, exponent - used, '0');
    } else {
        *p++ = '0';
    }
    if (decimals > 0) {
        *p++ = separator;
        int written = 0;
        if (exponent < 0) {
            written = std::min(-exponent, decimals);
            p = std::fill_n(p, written, '0');
        }
        p = std::copy(digits + used, digits + count, p);
        written += count - used;
        p = std::fill_n(p, decimals - written, '0');
    }
    out.append(text, p);
}

std::string FormatFixed(Extended value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

}  // namespace velkor::x87
