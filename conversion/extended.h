#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "conversion/wide_integer.h"

namespace velkor {

// std::bit_cast, which not every standard library of the platforms has yet.
template <typename To, typename From>
inline To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// A number in the 80-bit extended format of the x87 unit: a sign, a 15-bit
// exponent biased by 16383 and a 64-bit significand with an explicit integer
// bit. Built in integer arithmetic so that every platform gives the same
// bits. Every operation rounds its exact result to nearest, ties to even, to
// 64 bits, with gradual underflow and overflow to infinity, as the x87 unit
// does in 64-bit precision. It offers what the number text needs, no more.
class Extended {
public:
    static constexpr int kBias = 16383;
    static constexpr int kMaxBiasedExponent = 0x7FFF;  // infinity and NaN

    constexpr Extended() = default;  // +0

    // The format's fields as they stand: biased exponent 0 is zero or a
    // subnormal, 0x7FFF infinity (significand 2^63) or NaN.
    static constexpr Extended FromBits(bool negative, std::uint16_t biasedExponent,
                                       std::uint64_t significand) {
        Extended x;
        x.negative_ = negative;
        x.exponent_ = biasedExponent;
        x.significand_ = significand;
        return x;
    }
    static Extended FromUint64(std::uint64_t value);  // exact
    static Extended FromDouble(double value);         // exact
    static Extended Infinity(bool negative = false) {
        return FromBits(negative, kMaxBiasedExponent, 1ULL << 63);
    }

    // Correctly rounded to nearest, ties to even, subnormals included; beyond
    // the double range it is an infinity.
    double ToDouble() const;

    constexpr bool Negative() const { return negative_; }
    constexpr std::uint16_t BiasedExponent() const { return exponent_; }
    constexpr std::uint64_t Significand() const { return significand_; }

    bool IsZero() const { return exponent_ == 0 && significand_ == 0; }
    bool IsInfinity() const { return exponent_ == kMaxBiasedExponent && significand_ << 1 == 0; }
    bool IsNaN() const { return exponent_ == kMaxBiasedExponent && significand_ << 1 != 0; }
    bool IsFinite() const { return exponent_ != kMaxBiasedExponent; }

    Extended operator-() const { return FromBits(!negative_, exponent_, significand_); }
    Extended Magnitude() const { return FromBits(false, exponent_, significand_); }

    // The b with 2^b <= |x| < 2^(b+1), for finite x other than zero.
    int BinaryExponent() const;
    // x rounded to a whole number, ties to even (the sign stays, so -0.3 gives -0).
    Extended RoundToWhole() const;
    // A whole |x| from 1 to 2^64 - 1 as an integer.
    std::uint64_t WholeValue() const;

    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    // a / b, the same bits, for a normal b whose significand's reciprocal
    // wide::ReciprocalOf(b.Significand()) is known ahead.
    friend Extended DivideByKnown(Extended a, Extended b, std::uint64_t reciprocal);
    // The sum of two numbers of the same sign (all that the number text adds).
    friend Extended operator+(Extended a, Extended b);

    // Exact comparisons; NaN compares false with everything, -0 equals +0.
    friend bool operator==(Extended a, Extended b) { return Compare(a, b) == 0; }
    friend bool operator<(Extended a, Extended b) { return Compare(a, b) == -1; }
    friend bool operator>(Extended a, Extended b) { return Compare(a, b) == 1; }
    friend bool operator>=(Extended a, Extended b) {
        const int c = Compare(a, b);
        return c == 0 || c == 1;
    }
    friend bool operator<(Extended a, double b) { return a < FromDouble(b); }
    friend bool operator>(Extended a, double b) { return a > FromDouble(b); }

private:
    // -1, 0, 1, or 2 when either is NaN.
    static int Compare(Extended a, Extended b);

    bool negative_ = false;
    std::uint16_t exponent_ = 0;
    std::uint64_t significand_ = 0;
};

// The operations are defined here, inline: they are the inner loop of every
// conversion, and a call per operation would cost more than the operation.

namespace extended_detail {

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// A finite value other than zero as significand / 2^63 * 2^exponent, the
// significand's top bit set (subnormals normalised).
struct Unpacked {
    int exponent;
    std::uint64_t significand;
};

inline Unpacked Unpack(const Extended& x) {
    if (x.BiasedExponent() != 0) return {x.BiasedExponent() - Extended::kBias, x.Significand()};
    const int shift = std::countl_zero(x.Significand());
    return {1 - Extended::kBias - shift, x.Significand() << shift};
}

inline Extended NaN() {
    return Extended::FromBits(false, Extended::kMaxBiasedExponent, 0xC000000000000000ULL);
}

// Rounds high.low / 2^63 * 2^exponent (high's top bit set; low holds the
// bits below, its lowest bit also standing for anything beyond) to nearest,
// ties to even, at 64 bits, into the format's range: gradual underflow into
// the subnormals, overflow to infinity.
inline Extended RoundAndPack(bool negative, int exponent, std::uint64_t high, std::uint64_t low) {
    int biased = exponent + Extended::kBias;
    if (biased >= 1) {
        const bool roundBit = (low >> 63) != 0;
        const bool sticky = (low << 1) != 0;
        if (roundBit && (sticky || (high & 1) != 0)) {
            if (++high == 0) {
                high = kIntegerBit;
                ++biased;
            }
        }
        if (biased >= Extended::kMaxBiasedExponent) return Extended::Infinity(negative);
        return Extended::FromBits(negative, static_cast<std::uint16_t>(biased), high);
    }
    // Below the normal range the grid is that of the smallest exponent.
    const int shift = 1 - biased;
    if (shift > 64) return Extended::FromBits(negative, 0, 0);  // below half the smallest subnormal
    std::uint64_t significand;
    bool roundBit, sticky;
    if (shift == 64) {
        significand = 0;
        roundBit = true;
        sticky = (high << 1) != 0 || low != 0;
    } else {
        significand = high >> shift;
        roundBit = ((high >> (shift - 1)) & 1) != 0;
        sticky = (high & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0 || low != 0;
    }
    if (roundBit && (sticky || (significand & 1) != 0)) ++significand;
    // Rounding up into the integer bit gives the smallest normal number.
    return Extended::FromBits(negative, (significand & kIntegerBit) != 0 ? 1 : 0, significand);
}

}  // namespace extended_detail

inline Extended Extended::FromUint64(std::uint64_t value) {
    if (value == 0) return {};
    const int shift = std::countl_zero(value);
    return FromBits(false, static_cast<std::uint16_t>(kBias + 63 - shift), value << shift);
}

inline Extended Extended::FromDouble(double value) {
    const auto bits = BitCast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        if (fraction == 0) return Infinity(negative);
        return FromBits(negative, kMaxBiasedExponent, 0xC000000000000000ULL | (fraction << 11));
    }
    if (exponent == 0) {
        if (fraction == 0) return FromBits(negative, 0, 0);
        const int shift = std::countl_zero(fraction);
        // fraction * 2^-1074, its top bit moved to bit 63.
        return FromBits(negative, static_cast<std::uint16_t>(kBias + 63 - shift - 1074), fraction << shift);
    }
    return FromBits(negative, static_cast<std::uint16_t>(exponent - 1023 + kBias),
                    extended_detail::kIntegerBit | (fraction << 11));
}

inline double Extended::ToDouble() const {
    const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
    if (IsNaN()) return BitCast<double>(sign | 0x7FF8000000000000ULL | (significand_ << 1 >> 12));
    if (IsInfinity()) return BitCast<double>(sign | 0x7FF0000000000000ULL);
    if (IsZero()) return BitCast<double>(sign);
    const extended_detail::Unpacked x = extended_detail::Unpack(*this);
    int biased = x.exponent + 1023;
    // Bits of the double's significand kept, and those dropped.
    const int shift = biased >= 1 ? 11 : 12 - biased;
    std::uint64_t kept;
    bool roundBit, sticky;
    if (shift > 64) {
        kept = 0;
        roundBit = false;
        sticky = true;
    } else if (shift == 64) {
        kept = 0;
        roundBit = true;
        sticky = (x.significand << 1) != 0;
    } else {
        kept = x.significand >> shift;
        roundBit = ((x.significand >> (shift - 1)) & 1) != 0;
        sticky = (x.significand & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
    }
    if (roundBit && (sticky || (kept & 1) != 0)) ++kept;
    if (biased >= 1) {
        if (kept == std::uint64_t{1} << 53) {
            kept >>= 1;
            ++biased;
        }
        if (biased >= 0x7FF) return BitCast<double>(sign | 0x7FF0000000000000ULL);
        return BitCast<double>(sign | (static_cast<std::uint64_t>(biased) << 52) |
                               (kept & ((std::uint64_t{1} << 52) - 1)));
    }
    // A subnormal; rounding up to 2^52 gives the smallest normal, whose bits these are.
    return BitCast<double>(sign | kept);
}

inline int Extended::BinaryExponent() const { return extended_detail::Unpack(*this).exponent; }

inline Extended Extended::RoundToWhole() const {
    if (!IsFinite() || IsZero()) return *this;
    const extended_detail::Unpacked x = extended_detail::Unpack(*this);
    if (x.exponent >= 63) return *this;
    if (x.exponent < -1) return FromBits(negative_, 0, 0);
    const int fractionBits = 63 - x.exponent;  // 1 to 64
    std::uint64_t whole, rest, half;
    if (fractionBits == 64) {
        whole = 0;
        rest = x.significand;
        half = extended_detail::kIntegerBit;
    } else {
        whole = x.significand >> fractionBits;
        rest = x.significand & ((std::uint64_t{1} << fractionBits) - 1);
        half = std::uint64_t{1} << (fractionBits - 1);
    }
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    const Extended rounded = FromUint64(whole);
    return FromBits(negative_, rounded.exponent_, rounded.significand_);
}

inline std::uint64_t Extended::WholeValue() const {
    const extended_detail::Unpacked x = extended_detail::Unpack(*this);
    return x.significand >> (63 - x.exponent);
}

inline Extended operator*(Extended a, Extended b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.IsNaN() || b.IsNaN()) return extended_detail::NaN();
    if (a.IsInfinity() || b.IsInfinity()) {
        if (a.IsZero() || b.IsZero()) return extended_detail::NaN();
        return Extended::Infinity(negative);
    }
    if (a.IsZero() || b.IsZero()) return Extended::FromBits(negative, 0, 0);
    const extended_detail::Unpacked x = extended_detail::Unpack(a), y = extended_detail::Unpack(b);
    wide::U128 product = wide::Multiply(x.significand, y.significand);
    int exponent = x.exponent + y.exponent + 1;
    if ((product.high & extended_detail::kIntegerBit) == 0) {
        product.high = (product.high << 1) | (product.low >> 63);
        product.low <<= 1;
        --exponent;
    }
    return extended_detail::RoundAndPack(negative, exponent, product.high, product.low);
}

namespace extended_detail {

// a / b, the significands divided by divide(n, d, remainder) for n.high < d.
template <typename DivideSignificands>
inline Extended Quotient(Extended a, Extended b, DivideSignificands divide) {
    const bool negative = a.Negative() != b.Negative();
    if (a.IsNaN() || b.IsNaN()) return extended_detail::NaN();
    if (a.IsInfinity()) return b.IsInfinity() ? extended_detail::NaN() : Extended::Infinity(negative);
    if (b.IsInfinity()) return Extended::FromBits(negative, 0, 0);
    if (b.IsZero()) return a.IsZero() ? extended_detail::NaN() : Extended::Infinity(negative);
    if (a.IsZero()) return Extended::FromBits(negative, 0, 0);
    const extended_detail::Unpacked x = extended_detail::Unpack(a), y = extended_detail::Unpack(b);
    std::uint64_t remainder = 0;
    std::uint64_t high, low;
    int exponent;
    if (x.significand >= y.significand) {
        // The quotient has 65 bits: a leading one, then these 64.
        const std::uint64_t q = divide({x.significand - y.significand, 0}, y.significand, remainder);
        high = extended_detail::kIntegerBit | (q >> 1);
        low = ((q & 1) << 63) | (remainder != 0 ? 1 : 0);
        exponent = x.exponent - y.exponent;
    } else {
        high = divide({x.significand, 0}, y.significand, remainder);
        // One more quotient bit decides the rounding, the rest is sticky.
        const bool next = remainder >= y.significand - remainder;
        const std::uint64_t rest = next ? remainder - (y.significand - remainder) : remainder;
        low = (next ? extended_detail::kIntegerBit : 0) | (rest != 0 ? 1 : 0);
        exponent = x.exponent - y.exponent - 1;
    }
    return extended_detail::RoundAndPack(negative, exponent, high, low);
}

}  // namespace extended_detail

inline Extended operator/(Extended a, Extended b) {
    return extended_detail::Quotient(a, b, [](wide::U128 n, std::uint64_t d, std::uint64_t& remainder) {
        return wide::Divide(n, d, remainder);
    });
}

inline Extended DivideByKnown(Extended a, Extended b, std::uint64_t reciprocal) {
    return extended_detail::Quotient(a, b,
                                     [reciprocal](wide::U128 n, std::uint64_t d, std::uint64_t& remainder) {
                                         return wide::DivideByReciprocal(n, d, reciprocal, remainder);
                                     });
}

inline Extended operator+(Extended a, Extended b) {
    if (a.IsNaN() || b.IsNaN()) return extended_detail::NaN();
    if (a.IsInfinity()) return a;
    if (b.IsInfinity()) return b;
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    extended_detail::Unpacked x = extended_detail::Unpack(a), y = extended_detail::Unpack(b);
    if (x.exponent < y.exponent) std::swap(x, y);
    const int distance = x.exponent - y.exponent;
    std::uint64_t addHigh = 0, addLow = 0;
    bool sticky = false;
    if (distance == 0) {
        addHigh = y.significand;
    } else if (distance < 64) {
        addHigh = y.significand >> distance;
        addLow = y.significand << (64 - distance);
    } else if (distance == 64) {
        addLow = y.significand;
    } else if (distance < 128) {
        addLow = y.significand >> (distance - 64);
        sticky = (y.significand << (128 - distance)) != 0;
    } else {
        sticky = true;
    }
    std::uint64_t high = x.significand + addHigh;
    std::uint64_t low = addLow;
    int exponent = x.exponent;
    if (high < x.significand) {  // carried out of the top
        sticky = sticky || (low & 1) != 0;
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | extended_detail::kIntegerBit;
        ++exponent;
    }
    return extended_detail::RoundAndPack(a.negative_, exponent, high, low | (sticky ? 1 : 0));
}

inline int Extended::Compare(Extended a, Extended b) {
    if (a.IsNaN() || b.IsNaN()) return 2;
    if (a.IsZero() && b.IsZero()) return 0;
    if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
    int magnitude = 0;
    if (a.exponent_ != b.exponent_) {
        magnitude = a.exponent_ < b.exponent_ ? -1 : 1;
    } else if (a.significand_ != b.significand_) {
        magnitude = a.significand_ < b.significand_ ? -1 : 1;
    }
    return a.negative_ ? -magnitude : magnitude;
}

}  // namespace velkor
