#include "conversion/numeric_text.h"

#include <algorithm>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"

namespace velkor {

namespace {

#include "conversion/powers_of_ten.inc"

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
        m = m * units;
        if (thirty2s != 0) m = m * kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m = m * kPow10FiveTwelves[fiveTwelves];
    } else {
        m = m / units;
        if (thirty2s != 0) m = m / kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m = m / kPow10FiveTwelves[fiveTwelves];
    }
    return m;
}

[[noreturn]] void FailDecimal(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert");
}

[[noreturn]] void FailInteger(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

constexpr Extended kTen = kPow10Units[1];
constexpr Extended kTenTo18 = kPow10Units[18];

// |value| rounded to 18 significant digits d1..d18 (as one whole number) and
// a decimal exponent, |value| ~ 0.d1..d18 x 10^exponent, by the program's own
// sequence of extended roundings.
struct Digits18 {
    std::uint64_t whole;
    int exponent;
};

Digits18 EighteenDigits(Extended magnitude) {
    const int b = magnitude.BinaryExponent();
    // floor(b * 19728 / 65536) + 1, the division rounded towards minus infinity.
    const int product = b * 19728;
    int exponent = (product >= 0 ? product / 65536 : -((-product + 65535) / 65536)) + 1;
    Extended scaled = ScaleByPowerOfTen(magnitude, 18 - exponent).RoundToWhole();
    if (scaled >= kTenTo18) {
        // Only here can the second rounding to a whole number change anything.
        scaled = (scaled / kTen).RoundToWhole();
        ++exponent;
    }
    return {scaled.WholeValue(), exponent};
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
    Extended m;
    const auto addDigit = [&](char digit) {
        if (exactDigits < 19) {
            exact = exact * 10 + static_cast<std::uint64_t>(digit - '0');
            if (++exactDigits == 19) m = Extended::FromUint64(exact);
        } else {
            m = m * kTen + Extended::FromUint64(static_cast<std::uint64_t>(digit - '0'));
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
    if (exactDigits < 19) m = Extended::FromUint64(exact);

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
    if (pos != end || m.IsInfinity()) FailDecimal(text);

    const long long scale = exponent - fractionDigits;
    if (scale <= -5120) {
        m = Extended();
    } else {
        m = ScaleByPowerOfTen(m, scale);
        if (m.IsInfinity()) FailDecimal(text);
    }
    return negative ? -m : m;
}

std::int32_t ParseInteger(std::string_view text) {
    const std::size_t end = text.size();
    std::size_t pos = 0;
    while (pos < end && text[pos] == ' ') ++pos;

    const std::string_view rest = text.substr(pos);
    const bool hex = rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X') ||
                     rest.starts_with("0x") || rest.starts_with("0X");
    if (hex) {
        pos += rest.starts_with('0') ? 2 : 1;
        if (pos == end) FailInteger(text);
        std::uint32_t value = 0;
        int significant = 0;
        for (; pos < end; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0) FailInteger(text);
            if (significant > 0 || digit != 0) ++significant;
            if (significant > 8) FailInteger(text);
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == end) FailInteger(text);
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; pos < end; ++pos) {
        if (!IsDigit(text[pos])) FailInteger(text);
        value = value * 10 + (text[pos] - '0');
        if (value > limit) FailInteger(text);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

void AppendFixed(std::string& out, Extended value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    if (value.IsNaN()) {
        out += "NAN";
        return;
    }
    if (value.IsInfinity()) {
        out += value.Negative() ? "-INF" : "INF";
        return;
    }

    std::uint64_t kept = 0;  // the kept significant digits, as a whole number
    int count = 0;           // how many there are
    int exponent = 0;        // value = 0.kept x 10^exponent
    if (!value.IsZero()) {
        const Digits18 d = EighteenDigits(value.Magnitude());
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
    if (value.Negative() && count > 0) *p++ = '-';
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

void AppendFixed(std::string& out, double value, int decimals) {
    AppendFixed(out, Extended::FromDouble(value), decimals);
}

std::string FormatFixed(Extended value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

std::string FormatFixed(double value, int decimals) { return FormatFixed(Extended::FromDouble(value), decimals); }

}  // namespace velkor
