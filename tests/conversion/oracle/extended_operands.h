#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "conversion/extended.h"

// Operands for the per-operation checks of the extended type: drawn across
// the whole exponent range, with many of the hard ones (short significands
// whose products fall on ties, subnormals, the edges of the range, zeros,
// infinities), from a fixed seed.
namespace velkor {

namespace test {

// The same bits, or both NaN.
inline bool SameBits(const Extended& a, const Extended& b) {
    if (a.IsNaN() && b.IsNaN()) return true;
    return a.Negative() == b.Negative() && a.BiasedExponent() == b.BiasedExponent() &&
           a.Significand() == b.Significand();
}

// sign, biased exponent: significand, in hexadecimal.
inline std::string Show(const Extended& x) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%04X:%016llX", x.Negative() ? "-" : "+", x.BiasedExponent(),
                  static_cast<unsigned long long>(x.Significand()));
    return text;
}

}  // namespace test

// How GoogleTest prints the type in a failure.
inline void PrintTo(const Extended& x, std::ostream* out) { *out << test::Show(x); }

namespace test {

class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : random_(seed) {}

    std::uint64_t Bits() { return random_(); }

    Extended Next() {
        const bool negative = (random_() & 1) != 0;
        const auto kind = random_() % 16;
        if (kind == 15) return Special(negative);
        if (kind == 14) {  // a subnormal
            const std::uint64_t significand = (random_() >> 1) >> (random_() % 64);
            return Extended::FromBits(negative, 0, significand);
        }
        std::uint16_t exponent;
        if (kind < 6) {
            exponent = static_cast<std::uint16_t>(1 + random_() % 0x7FFE);
        } else if (kind < 10) {
            exponent = static_cast<std::uint16_t>(16383 - 70 + random_() % 141);
        } else if (kind < 12) {
            exponent = static_cast<std::uint16_t>(1 + random_() % 80);
        } else {
            exponent = static_cast<std::uint16_t>(0x7FFE - random_() % 80);
        }
        return Extended::FromBits(negative, exponent, Significand());
    }

private:
    std::uint64_t Significand() {
        const std::uint64_t top = std::uint64_t{1} << 63;
        switch (random_() % 8) {
            case 0: {  // few bits: products and sums land on ties and exact values
                const int kept = 1 + static_cast<int>(random_() % 33);
                return top | ((random_() >> (64 - kept)) << (63 - kept + 1) >> 1);
            }
            case 1:
                return ~std::uint64_t{0} - random_() % 4;
            case 2:
                return top + random_() % 4;
            default:
                return top | random_();
        }
    }

    Extended Special(bool negative) {
        static const Extended kValues[] = {
            Extended(),
            Extended::Infinity(),
            Extended::FromBits(false, 0x7FFE, ~std::uint64_t{0}),        // the largest
            Extended::FromBits(false, 1, std::uint64_t{1} << 63),        // the smallest normal
            Extended::FromBits(false, 0, 1),                             // the smallest subnormal
            Extended::FromBits(false, 0, (std::uint64_t{1} << 63) - 1),  // the largest subnormal
            Extended::FromUint64(1),
            Extended::FromUint64(10),
            Extended::FromBits(false, 16383 - 1, std::uint64_t{1} << 63),   // one half
            Extended::FromBits(false, 16383 + 63, std::uint64_t{1} << 63),  // 2^63
        };
        const Extended x = kValues[random_() % (sizeof kValues / sizeof kValues[0])];
        return negative ? -x : x;
    }

    std::mt19937_64 random_;
};

}  // namespace test
}  // namespace velkor
