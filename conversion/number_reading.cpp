// Reading number texts: decimals into the extended format (or straight to a
// double where the text has the common short shape) and integers.
#include <bit>
#include <cstring>

#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "conversion/numeric_text.h"
#include "conversion/powers_of_ten.h"
#include "conversion/swar.h"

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

// The digits at p (before end), where the eight bytes before end may be read.
// False where eight digits or more follow.
bool ReadDigitRun(const char* p, const char* end, DigitRun& run) {
    // The last eight bytes of a shorter rest, moved down to start at p; the
    // bytes moved in past the end are zero, which is no digit.
    const std::uint64_t word = end - p >= 8 ? swar::Load(p) : swar::Load(end - 8) >> (8 * (p - (end - 8)));
    const std::uint64_t noDigit = swar::NoDigitFlags(word);
    if (noDigit == 0) return false;
    run.count = std::countr_zero(noDigit) / 8;
    if (run.count == 0) {
        run.value = 0;
        return true;
    }
    // The digits' values moved to the top bytes, zeros below them: eight
    // digits with leading zeros.
    run.value = swar::EightDigitsValue((word - 0x3030303030303030ULL) << (8 * (8 - run.count)));
    return true;
}

Extended ValueOf(const ShortDecimal& d) {
    Extended value = Extended::FromUint64(d.m);
    if (d.decimals > 0)
        value = DivideByKnown(value, kPow10Units[d.decimals], kPow10UnitsReciprocals[d.decimals]);
    return d.negative ? -value : value;
}

// The double that ValueOf(d).ToDouble() gives, by the processor's own
// division where that is proven to be the same: false leaves the rare rest
// to the exact path.
//
// The exact path rounds M / 10^k twice, to 64 bits and then to 53. The
// division gives some double q, correctly rounded once (or, with x87
// arithmetic, possibly twice). q is the answer when the exact value lies
// inside q's rounding interval by more than half a 64-bit unit on either side:
// no 64-bit rounding can then carry it onto or across the interval's edge.
// That is checked in whole numbers: with q = Q * 2^e (2^52 <= Q < 2^53),
// x - q = (M * 2^-e - Q * 10^k) * 2^e / 10^k, and one unit of q is 2^e.
bool QuickDoubleOf(const ShortDecimal& d, double& result) {
    const double q = static_cast<double>(d.m) / static_cast<double>(kPow10Int[d.decimals]);
    const auto bits = BitCast<std::uint64_t>(q);
    const int biased = static_cast<int>(bits >> 52);  // q is positive and normal here
    if (biased == 0) return false;                    // zero: the exact path gives its sign
    const std::uint64_t unit = std::uint64_t{1} << 52;
    const std::uint64_t significand = unit | (bits & (unit - 1));
    // M < 10^14 and q >= 10^-7, so -e lies between 6 and 76 and M * 2^-e
    // stays below 2^124; the test only keeps the shifts defined.
    const int shift = 1075 - biased;  // -e
    if (shift <= 0 || shift >= 80) return false;
    const wide::U128 scaled =
        shift >= 64 ? wide::U128{d.m << (shift - 64), 0} : wide::U128{d.m >> (64 - shift), d.m << shift};
    const std::uint64_t power = kPow10Int[d.decimals];
    const wide::U128 product = wide::Multiply(significand, power);
    const bool xAbove =
        scaled.high > product.high || (scaled.high == product.high && scaled.low >= product.low);
    const wide::U128 larger = xAbove ? scaled : product, smaller = xAbove ? product : scaled;
    // |x - q| in units of 2^e / 10^k; a large one is no case for this path.
    const std::uint64_t distance = larger.low - smaller.low;
    if (larger.high - smaller.high - (larger.low < smaller.low ? 1 : 0) != 0 || distance >> 40 != 0)
        return false;
    // Inside by more than 2^-12 units. Below a power of two the gap to the
    // next lower double, and so the interval's half on that side, is half
    // as wide.
    const std::uint64_t limit = !xAbove && significand == unit ? 1023 * power : 2047 * power;
    if (4096 * distance >= limit) return false;
    result = d.negative ? -q : q;
    return true;
}

}  // namespace

bool ReadShortDecimal(std::string_view text, ShortDecimal& result) {
    // The word reads need eight bytes before the text's end: a shorter text
    // is read from a copy with zeros in front.
    char padded[8] = {};
    if (text.size() < 8) {
        std::memcpy(padded + 8 - text.size(), text.data(), text.size());
        text = std::string_view(padded + 8 - text.size(), text.size());
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    const bool plus = p < end && *p == '+';
    if (p < end && (plus || *p == '-')) negative = *p++ == '-';
    DigitRun whole{}, fraction{};
    if (p == end || !ReadDigitRun(p, end, whole)) return false;
    const bool leadingZero = whole.count > 1 && *p == '0';
    p += whole.count;
    bool sawMantissa = whole.count > 0;
    std::uint64_t m = whole.value;
    int decimals = 0;
    bool separator = false;
    if (p < end && *p == DecimalSeparator()) {
        ++p;
        if (p < end && !ReadDigitRun(p, end, fraction)) return false;
        m = m * kPow10Int[fraction.count] + fraction.value;
        decimals = fraction.count;
        sawMantissa = true;
        separator = true;
        p += fraction.count;
    }
    if (p != end || !sawMantissa) return false;
    const bool asWritten = !plus && !leadingZero && whole.count > 0 && separator == (decimals > 0) && m != 0;
    result = {negative, m, decimals, asWritten};
    return true;
}

namespace {

// Any text TryParseDecimal takes, the short ones too: digits one by one.
bool TryParseGeneralDecimal(std::string_view text, Extended& result) {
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

}  // namespace

double ToDouble(const ShortDecimal& d) {
    double result;
    if (!QuickDoubleOf(d, result)) result = ValueOf(d).ToDouble();
    return result;
}

bool TryParseDecimalAsDouble(std::string_view text, double& result) {
    if (ShortDecimal d; ReadShortDecimal(text, d)) {
        result = ToDouble(d);
        return true;
    }
    Extended value;
    if (!TryParseGeneralDecimal(text, value)) return false;
    result = value.ToDouble();
    return true;
}

bool TryParseDecimal(std::string_view text, Extended& result) {
    if (ShortDecimal d; ReadShortDecimal(text, d)) {
        result = ValueOf(d);
        return true;
    }
    return TryParseGeneralDecimal(text, result);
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
