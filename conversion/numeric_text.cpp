#include "conversion/numeric_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "conversion/wide_integer.h"

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"

namespace velkor {

namespace {

#include "conversion/powers_of_ten.inc"

// Division by the small powers, the common case of reading a number, goes by
// their reciprocals.
constexpr auto kPow10UnitsReciprocals = [] {
    std::array<std::uint64_t, 32> reciprocals{};
    for (std::size_t i = 0; i < reciprocals.size(); ++i)
        reciprocals[i] = wide::ReciprocalOf(kPow10Units[i].Significand());
    return reciprocals;
}();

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
        m = DivideByKnown(m, units, kPow10UnitsReciprocals[a % 32]);
        if (thirty2s != 0) m = m / kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m = m / kPow10FiveTwelves[fiveTwelves];
    }
    return m;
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

// A run of digits read eight bytes at a time: no branch per digit, whose
// mispredicted end costs more than the digits themselves.
struct DigitRun {
    int count;            // 0 to 7 digits at the start of the bytes
    std::uint64_t value;  // their value
};

// The digits at p, in a text that has eight bytes at least before end. False
// where words are not little-endian or eight digits or more follow.
bool ReadDigitRun(const char* p, const char* end, DigitRun& run) {
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t word;
    if (end - p >= 8) {
        std::memcpy(&word, p, 8);
    } else {
        // The last eight bytes of the text, moved down to start at p; the
        // bytes moved in past the end are zero, which is no digit.
        std::memcpy(&word, end - 8, 8);
        word >>= 8 * (p - (end - 8));
    }
    // High bit in each byte that is no digit; exact up to the first one.
    const std::uint64_t noDigit =
        ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    if (noDigit == 0) return false;
    run.count = std::countr_zero(noDigit) / 8;
    if (run.count == 0) {
        run.value = 0;
        return true;
    }
    // The digits' values moved to the top bytes, below them zeros: eight
    // digits with leading zeros, combined in pairs, fours, then eights.
    std::uint64_t digits = (word - 0x3030303030303030ULL) << (8 * (8 - run.count));
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
              (((digits >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
             32;
    run.value = digits;
    return true;
}

// The common shape "[sign]digits[.digits]" with at most 19 digits in all:
// its value is M / 10^decimals with M exact, the one rounding the general
// path makes too.
struct ShortDecimal {
    bool negative;
    std::uint64_t m;
    int decimals;  // 0 to 19
};

// Reads the common shape in one pass; false sends the caller to the general path.
bool ReadShortDecimal(std::string_view text, ShortDecimal& result) {
    const char* p = text.data();
    const char* const begin = p;
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char separator = DecimalSeparator();
    std::uint64_t m = 0;
    long wholeDigits = 0, decimals = 0;
    bool sawMantissa = false;
    bool read = false;
    DigitRun whole{}, fraction{};
    if (end - begin >= 8 && ReadDigitRun(p, end, whole)) {
        // Up to seven digits on either side of the separator.
        const char* q = p + whole.count;
        wholeDigits = whole.count;
        if (q < end && *q == separator) {
            ++q;
            read = q == end || ReadDigitRun(q, end, fraction);
            if (read) {
                m = whole.value * kPow10Int[fraction.count] + fraction.value;
                decimals = fraction.count;
                sawMantissa = true;
                p = q + fraction.count;
            }
        } else {
            m = whole.value;
            sawMantissa = whole.count > 0;
            p = q;
            read = true;
        }
    }
    if (!read) {
        m = 0;
        const char* const first = p;
        while (p < end && IsDigit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
        wholeDigits = p - first;
        sawMantissa = wholeDigits > 0;
        if (p < end && *p == separator) {
            sawMantissa = true;
            const char* const fractionStart = ++p;
            while (p < end && IsDigit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
            decimals = p - fractionStart;
        }
    }
    // More than 19 digits may have wrapped M; the general path reads those.
    if (p != end || !sawMantissa || wholeDigits + decimals > 19) return false;
    result = {negative, m, static_cast<int>(decimals)};
    return true;
}

Extended ValueOf(const ShortDecimal& d) {
    Extended value = Extended::FromUint64(d.m);
    if (d.decimals > 0)
        value = DivideByKnown(value, kPow10Units[d.decimals], kPow10UnitsReciprocals[d.decimals]);
    return d.negative ? -value : value;
}

// ValueOf(d).ToDouble() without building the extended value: the quotient
// rounded to 64 bits, then to 53, for a value far inside the normal range.
// The same steps as the division and the narrowing, only fewer of them.
double DoubleOf(const ShortDecimal& d) {
    if (d.m == 0 || d.decimals == 0) return ValueOf(d).ToDouble();
    const Extended& power = kPow10Units[d.decimals];
    const int shift = std::countl_zero(d.m);
    const std::uint64_t x = d.m << shift, y = power.Significand();
    int exponent = (63 - shift) - (power.BiasedExponent() - Extended::kBias);
    const std::uint64_t reciprocal = kPow10UnitsReciprocals[d.decimals];
    std::uint64_t high, low, remainder;
    if (x >= y) {
        const std::uint64_t q = wide::DivideByReciprocal({x - y, 0}, y, reciprocal, remainder);
        high = (std::uint64_t{1} << 63) | (q >> 1);
        low = ((q & 1) << 63) | (remainder != 0 ? 1 : 0);
    } else {
        high = wide::DivideByReciprocal({x, 0}, y, reciprocal, remainder);
        const bool next = remainder >= y - remainder;
        const std::uint64_t rest = next ? remainder - (y - remainder) : remainder;
        low = (next ? std::uint64_t{1} << 63 : 0) | (rest != 0 ? 1 : 0);
        --exponent;
    }
    // To 64 bits, ties to even.
    if ((low >> 63) != 0 && ((low << 1) != 0 || (high & 1) != 0) && ++high == 0) {
        high = std::uint64_t{1} << 63;
        ++exponent;
    }
    // To 53 bits, ties to even.
    std::uint64_t kept = high >> 11;
    const std::uint64_t dropped = high & 0x7FF;
    if ((dropped > 0x400 || (dropped == 0x400 && (kept & 1) != 0)) && ++kept == std::uint64_t{1} << 53) {
        kept >>= 1;
        ++exponent;
    }
    return BitCast<double>((d.negative ? std::uint64_t{1} << 63 : 0) |
                           (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                           (kept & ((std::uint64_t{1} << 52) - 1)));
}

}  // namespace

bool TryParseDecimalAsDouble(std::string_view text, double& result) {
    if (ShortDecimal d; ReadShortDecimal(text, d)) {
        result = DoubleOf(d);
        return true;
    }
    Extended value;
    if (!TryParseDecimal(text, value)) return false;
    result = value.ToDouble();
    return true;
}

bool TryParseDecimal(std::string_view text, Extended& result) {
    if (ShortDecimal d; ReadShortDecimal(text, d)) {
        result = ValueOf(d);
        return true;
    }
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
    if (!sawMantissa) return false;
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
    if (pos != end || m.IsInfinity()) return false;

    const long long scale = exponent - fractionDigits;
    if (scale <= -5120) {
        m = Extended();
    } else {
        m = ScaleByPowerOfTen(m, scale);
        if (m.IsInfinity()) return false;
    }
    result = negative ? -m : m;
    return true;
}

bool TryParseInteger(std::string_view text, std::int32_t& result) {
    const std::size_t end = text.size();
    std::size_t pos = 0;
    while (pos < end && text[pos] == ' ') ++pos;

    const std::string_view rest = text.substr(pos);
    const bool hex = rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X') ||
                     rest.starts_with("0x") || rest.starts_with("0X");
    if (hex) {
        pos += rest.starts_with('0') ? 2 : 1;
        if (pos == end) return false;
        std::uint32_t value = 0;
        int significant = 0;
        for (; pos < end; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0) return false;
            if (significant > 0 || digit != 0) ++significant;
            if (significant > 8) return false;
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        result = static_cast<std::int32_t>(value);
        return true;
    }

    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == end) return false;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; pos < end; ++pos) {
        if (!IsDigit(text[pos])) return false;
        value = value * 10 + (text[pos] - '0');
        if (value > limit) return false;
    }
    result = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

Extended ParseDecimal(std::string_view text) {
    Extended value;
    if (!TryParseDecimal(text, value)) throw ConversionError(DecimalFailureMessage(text));
    return value;
}

std::int32_t ParseInteger(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParseInteger(text, value)) throw ConversionError(IntegerFailureMessage(text));
    return value;
}

namespace {

// "'text' " followed by what it is not.
std::string Quoted(std::string_view text, std::string_view rest) {
    std::string message;
    message.reserve(text.size() + rest.size() + 3);
    message += '\'';
    message.append(text);
    message += "' ";
    message.append(rest);
    return message;
}

}  // namespace

std::string DecimalFailureMessage(std::string_view text) {
    return Quoted(text, "ist kein g\xFCltiger Gleitkommawert");
}

std::string IntegerFailureMessage(std::string_view text) {
    return Quoted(text, "ist kein g\xFCltiger Integerwert");
}

namespace {

// "00" to "99": whole numbers are written two digits at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the `count` last decimal digits of value so that they end at end,
// leaves in value what is left of it, and returns where they start. Divides
// by constants only, which compile to multiplications.
char* WriteDigitsBackwards(char* end, std::uint64_t& value, int count) {
    for (; count >= 2; count -= 2, value /= 100) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[static_cast<std::size_t>(value % 100 * 2)], 2);
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

// How many decimal digits a whole number below 10^18 has (one for zero).
int DigitCount(std::uint64_t value) {
    // floor(bit width x log10 2) is the count or one less; no loop, so no
    // mispredicted exit.
    const int guess = std::min(static_cast<int>(std::bit_width(value | 1)) * 1233 >> 12, 18);
    return std::min(guess + ((value | 1) >= kPow10Int[guess] ? 1 : 0), 18);
}

}  // namespace

char* WriteFixed(char* to, Extended value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    const auto word = [&](std::string_view text) { return std::copy(text.begin(), text.end(), to); };
    if (value.IsNaN()) return word("NAN");
    if (value.IsInfinity()) return word(value.Negative() ? "-INF" : "INF");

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
    WriteDigitsBackwards(digits + count, kept, count);

    char* p = to;
    const char separator = DecimalSeparator();
    if (value.Negative() && count > 0) *p++ = '-';
    if (exponent > 18) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = separator;
            p = std::copy(digits + 1, digits + count, p);
        }
        *p++ = 'E';
        auto shown = static_cast<std::uint64_t>(exponent - 1);  // below 5000
        const int width = DigitCount(shown);
        WriteDigitsBackwards(p + width, shown, width);
        return p + width;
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
    return p;
}

namespace {

// WriteFixed of a double straight from its bits, where that is sure to give
// the program's text: round(|value| * 10^decimals) is exact integer work, and
// it agrees with the program's 18-digit rounding unless the dropped part lies
// within that rounding's error (under a unit of the 18th digit) of one half.
// Null sends the caller to the general path.
char* WriteFixedFast(char* to, double value, int decimals) {
    if (decimals < 0 || decimals > 9) return nullptr;
    const auto bits = BitCast<std::uint64_t>(value);
    const int exponentField = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponentField == 0 || exponentField == 0x7FF) return nullptr;  // zeros, subnormals, infinities, NaN
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - exponentField;  // |value| = significand / 2^shift
    if (shift <= 0 || shift >= 110) return nullptr;
    const wide::U128 scaled = wide::Multiply(significand, kPow10Int[decimals]);  // below 2^83
    // whole = scaled >> shift; the rest, as a fraction of one, only for the
    // margin test (scaling by a power of two is exact, so it may multiply).
    const auto twoToMinus = [](int n) { return BitCast<double>(static_cast<std::uint64_t>(1023 - n) << 52); };
    std::uint64_t whole;
    double rest;
    if (shift < 64) {
        if ((scaled.high >> shift) != 0) return nullptr;  // the whole part needs more than 64 bits
        whole = (scaled.low >> shift) | (scaled.high << (64 - shift));
        const std::uint64_t low = scaled.low & ((std::uint64_t{1} << shift) - 1);
        rest = static_cast<double>(low) * twoToMinus(shift);
    } else if (shift == 64) {
        whole = scaled.high;
        rest = static_cast<double>(scaled.low) * 0x1p-64;
    } else {
        whole = scaled.high >> (shift - 64);
        const std::uint64_t high = scaled.high & ((std::uint64_t{1} << (shift - 64)) - 1);
        rest =
            (static_cast<double>(high) + static_cast<double>(scaled.low) * 0x1p-64) * twoToMinus(shift - 64);
    }
    if (whole >= 100000000000000ULL) return nullptr;  // 15 digits or more kept
    const int digits = DigitCount(whole);
    // The program's error, in units of the last kept place, is below
    // 10^(digits + 1 - 18); four times that keeps clear of it.
    const double margin = 4e-18 * static_cast<double>(kPow10Int[digits + 1]);
    const double fromHalf = rest - 0.5;
    if (fromHalf <= margin && fromHalf >= -margin) return nullptr;
    if (fromHalf > 0) ++whole;

    // Laid out backwards from the end of the text: decimals, separator, whole part.
    const int wholeDigits = std::max(DigitCount(whole) - decimals, 1);
    char* p = to;
    if (value < 0 && whole != 0) *p++ = '-';
    char* const end = p + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
    char* q = WriteDigitsBackwards(end, whole, decimals);
    if (decimals > 0) *--q = DecimalSeparator();
    WriteDigitsBackwards(q, whole, wholeDigits);
    return end;
}

}  // namespace

char* WriteFixed(char* to, double value, int decimals) {
    if (char* end = WriteFixedFast(to, value, decimals)) return end;
    return WriteFixed(to, Extended::FromDouble(value), decimals);
}

void AppendFixed(std::string& out, Extended value, int decimals) {
    char text[kMaxFixedLength];
    out.append(text, WriteFixed(text, value, decimals));
}

void AppendFixed(std::string& out, double value, int decimals) {
    char text[kMaxFixedLength];
    out.append(text, WriteFixed(text, value, decimals));
}

std::string FormatFixed(Extended value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

std::string FormatFixed(double value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

}  // namespace velkor
