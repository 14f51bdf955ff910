// Writing numbers with a fixed count of decimals, as the program always has:
// from 18 significant digits got by its own sequence of extended roundings,
// or straight from a double's bits where that is sure to give the same text.
#include <algorithm>
#include <array>
#include <cstring>

#include "conversion/decimal_separator.h"
#include "conversion/numeric_text.h"
#include "conversion/powers_of_ten.h"

namespace velkor {

namespace {

using namespace powers;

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

// Writes units x 10^-decimals (units below 10^18), with a sign where negative
// and units is not zero: laid out backwards from the end of the text, the
// decimals, the separator, then the whole part.
char* WriteUnits(char* to, bool negative, std::uint64_t units, int decimals) {
    const int wholeDigits = std::max(DigitCount(units) - decimals, 1);
    char* p = to;
    if (negative && units != 0) *p++ = '-';
    char* const end = p + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
    char* q = WriteDigitsBackwards(end, units, decimals);
    if (decimals > 0) *--q = DecimalSeparator();
    WriteDigitsBackwards(q, units, wholeDigits);
    return end;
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
    return WriteUnits(to, value < 0, whole, decimals);
}

}  // namespace

char* WriteFixed(char* to, double value, int decimals) {
    if (char* end = WriteFixedFast(to, value, decimals)) return end;
    return WriteFixed(to, Extended::FromDouble(value), decimals);
}

// The double of a short decimal x = M / 10^k (|x| < 10^7) lies within
// |x| * 2^-52 of it, and its 18 digits within |x| * 10^-17 more: under
// 2.5 * 10^-9 in all. With at most eight decimals the rounding to them keeps
// x where x has no more decimals (x lies on their grid, half a step being
// 5 * 10^-9 or more), and rounds x's own digits the same way unless those
// dropped are exactly one half (otherwise x lies a whole 10^-k, at least
// 10^-7, from the half).
char* WriteFixed(char* to, const ShortDecimal& d, int decimals) {
    if (decimals < 0 || decimals > 8) return nullptr;
    std::uint64_t kept = d.m;  // the value in units of 10^-decimals
    if (d.decimals > decimals) {
        const std::uint64_t step = kPow10Int[d.decimals - decimals];
        const std::uint64_t dropped = kept % step;
        if (2 * dropped == step) return nullptr;
        kept = kept / step + (2 * dropped > step ? 1 : 0);  // halves away from zero
    } else {
        kept *= kPow10Int[decimals - d.decimals];
    }
    return WriteUnits(to, d.negative, kept, decimals);  // a result of zero has no sign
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
