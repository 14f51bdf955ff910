// Reading number texts: decimals into the extended format (or straight to a
// double where the text has the common short shape) and integers.
#include <bit>
#include <cstring>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "conversion/numeric_text.h"
#include "conversion/powers_of_ten.h"

namespace velkor {

namespace {

using namespace powers;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

}  // namespace velkor
