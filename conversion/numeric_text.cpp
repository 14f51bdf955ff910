#include "numeric_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "conversion_error.h"
#include "decimal_separator.h"

namespace velkor {

namespace {

#include "powers_of_ten.inc"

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

[[noreturn]] void FailInteger(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// |value| rounded to 18 significant digits (as 0.d1..d18 x 10^exponent), by the
// program's own sequence of extended roundings.
struct Digits18 {
    char digits[18];
    int exponent;
};

Digits18 EighteenDigits(Extended magnitude) {
    const int b = std::ilogb(magnitude); // 2^b <= magnitude < 2^(b+1)
    // floor(b * 19728 / 65536) + 1; the shift is an arithmetic floor division.
    int exponent = ((b * 19728) >> 16) + 1;
    Extended scaled = std::nearbyint(ScaleByPowerOfTen(magnitude, 18 - exponent));
    if (scaled >= 1e18L) {
        scaled /= 10.0L;
        ++exponent;
    }
    auto whole = static_cast<std::uint64_t>(std::nearbyint(scaled));
    Digits18 result{};
    for (int i = 17; i >= 0; --i) {
        result.digits[i] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    result.exponent = exponent;
    return result;
}

} // namespace

Extended ParseDecimal(std::string_view text) {
    const std::size_t end = text.size();
    std::size_t pos = 0;
    while (pos < end && text[pos] == ' ') ++pos;

    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    Extended m = 0.0L;
    bool sawMantissa = false;
    long long fractionDigits = 0;
    while (pos < end && IsDigit(text[pos])) {
        m = m * 10.0L + static_cast<Extended>(text[pos] - '0');
        sawMantissa = true;
        ++pos;
    }
    if (pos < end && text[pos] == DecimalSeparator()) {
        sawMantissa = true;
        ++pos;
        while (pos < end && IsDigit(text[pos])) {
            m = m * 10.0L + static_cast<Extended>(text[pos] - '0');
            ++fractionDigits;
            ++pos;
        }
    }
    if (!sawMantissa) FailDecimal(text);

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
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }

    char kept[18];
    int count = 0;    // kept significant digits
    int exponent = 0; // value = 0.kept x 10^exponent
    if (value != 0.0L) {
        const Digits18 d = EighteenDigits(std::fabs(value));
        exponent = d.exponent;
        const int keep = exponent + decimals;
        if (keep >= 18) {
            std::copy(d.digits, d.digits + 18, kept);
            count = 18;
        } else if (keep >= 0) {
            // Only the first dropped digit decides the rounding.
            std::copy(d.digits, d.digits + keep, kept);
            count = keep;
            if (d.digits[keep] >= '5') {
                int i = count - 1;
                while (i >= 0 && kept[i] == '9') --i;
                if (i < 0) {
                    kept[0] = '1';
                    count = 1;
                    ++exponent;
                } else {
                    ++kept[i];
                    count = i + 1;
                }
            }
        }
        while (count > 0 && kept[count - 1] == '0') --count;
        if (count == 0) exponent = 0;
    }

    const char separator = DecimalSeparator();
    if (value < 0 && count > 0) out += '-';
    if (exponent > 18) {
        out += kept[0];
        if (count > 1) {
            out += separator;
            out.append(kept + 1, kept + count);
        }
        out += 'E';
        out += std::to_string(exponent - 1);
        return;
    }

    int used = 0;
    if (exponent > 0) {
        used = std::min(exponent, count);
        out.append(kept, kept + used);
        out.append(static_cast<std::size_t>(exponent - used), '0');
    } else {
        out += '0';
    }
    if (decimals > 0) {
        out += separator;
        int written = 0;
        if (exponent < 0) {
            written = std::min(-exponent, decimals);
            out.append(static_cast<std::size_t>(written), '0');
        }
        out.append(kept + used, kept + count);
        written += count - used;
        out.append(static_cast<std::size_t>(decimals - written), '0');
    }
}

std::string FormatFixed(Extended value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

} // namespace velkor
