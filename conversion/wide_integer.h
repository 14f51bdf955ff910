#pragma once

#include <cstdint>

// 128-bit unsigned arithmetic for the extended number code: the compiler's
// unsigned __int128 where it has one, plain 64-bit code elsewhere (MSVC, or
// when VELKOR_PORTABLE_WIDE_INTEGER is defined, so that the fallback is
// tested on every platform too).
namespace velkor::wide {

struct U128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// n / d and n % d for n.high < d, one quotient bit at a time: the division
// where nothing faster serves, and at compile time.
constexpr std::uint64_t DivideBitwise(U128 n, std::uint64_t d, std::uint64_t& remainder) {
    std::uint64_t r = n.high;
    std::uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | ((n.low >> bit) & 1);
        if (carry || r >= d) {
            r -= d;
            q |= std::uint64_t{1} << bit;
        }
    }
    remainder = r;
    return q;
}

#if defined(__SIZEOF_INT128__) && !defined(VELKOR_PORTABLE_WIDE_INTEGER)

inline U128 Multiply(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

// n / d and n % d for n.high < d, so that the quotient fits 64 bits.
inline std::uint64_t Divide(U128 n, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // One divq: the compiler's 128-bit division is a library call that
    // cannot know the quotient fits 64 bits.
    std::uint64_t quotient;
    __asm__("divq %[d]" : "=a"(quotient), "=d"(remainder) : [d] "rm"(d), "a"(n.low), "d"(n.high));
    return quotient;
#else
    const unsigned __int128 wide = (static_cast<unsigned __int128>(n.high) << 64) | n.low;
    remainder = static_cast<std::uint64_t>(wide % d);
    return static_cast<std::uint64_t>(wide / d);
#endif
}

#else

inline U128 Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

inline std::uint64_t Divide(U128 n, std::uint64_t d, std::uint64_t& remainder) {
    return DivideBitwise(n, d, remainder);
}

#endif

// Division by a divisor known ahead, by multiplying with its reciprocal
// (Moeller and Granlund, "Improved division by invariant integers", 2011):
// exact like Divide, and several times faster than a hardware division.

// floor((2^128 - 1) / d) - 2^64 for d with its top bit set; constexpr, so a
// table of divisors can carry its reciprocals from compilation on.
constexpr std::uint64_t ReciprocalOf(std::uint64_t d) {
    // (2^128 - 1 - 2^64 d) / d: the high word ~d is below d.
    std::uint64_t remainder = 0;
    return DivideBitwise({~d, ~std::uint64_t{0}}, d, remainder);
}

// n / d and n % d for n.high < d, d with its top bit set and reciprocal ==
// ReciprocalOf(d).
inline std::uint64_t DivideByReciprocal(U128 n, std::uint64_t d, std::uint64_t reciprocal,
                                        std::uint64_t& remainder) {
    const U128 product = Multiply(reciprocal, n.high);
    // (q1, q0) = product + (n.high + 1, n.low)
    const std::uint64_t q0 = product.low + n.low;
    std::uint64_t q1 = product.high + n.high + 1 + (q0 < product.low ? 1 : 0);
    std::uint64_t r = n.low - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) {
        ++q1;
        r -= d;
    }
    remainder = r;
    return q1;
}

}  // namespace velkor::wide
