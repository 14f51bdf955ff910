#pragma once

#include <cstdint>

namespace velkor {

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
    static constexpr Extended FromBits(bool negative, std::uint16_t biasedExponent, std::uint64_t significand) {
        Extended x;
        x.negative_ = negative;
        x.exponent_ = biasedExponent;
        x.significand_ = significand;
        return x;
    }
    static Extended FromUint64(std::uint64_t value);  // exact
    static Extended FromDouble(double value);         // exact
    static Extended Infinity(bool negative = false) { return FromBits(negative, kMaxBiasedExponent, 1ULL << 63); }

    // Correctly rounded to nearest, ties to even, subnormals included; beyond
    // the double range it is an infinity.
    double ToDouble() const;

    bool Negative() const { return negative_; }
    std::uint16_t BiasedExponent() const { return exponent_; }
    std::uint64_t Significand() const { return significand_; }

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

}  // namespace velkor
