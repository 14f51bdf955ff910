#pragma once

// The powers of ten that reading and writing numbers share: rounded extended
// values (generated from exact integers), their reciprocals for division,
// and the exact whole powers up to 10^18.

#include <array>
#include <cstdint>

#include "conversion/extended.h"
#include "conversion/wide_integer.h"

namespace velkor::powers {

#include "conversion/powers_of_ten.inc"

inline constexpr Extended kTen = kPow10Units[1];

// Division by the small powers, the common case of reading a number, goes by
// their reciprocals.
inline constexpr auto kPow10UnitsReciprocals = [] {
    std::array<std::uint64_t, 32> reciprocals{};
    for (std::size_t i = 0; i < reciprocals.size(); ++i)
        reciprocals[i] = wide::ReciprocalOf(kPow10Units[i].Significand());
    return reciprocals;
}();

inline constexpr std::uint64_t kPow10Int[19] = {1ULL,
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

// m * 10^scale (or m / 10^-scale), the power applied as up to three rounded
// factors: 10^(|s| mod 32), 10^(32 * ((|s| div 32) mod 16)), 10^(512 * (|s| div 512)).
// Callers keep |scale| below 5120, the reach of the tables.
Extended ScaleByPowerOfTen(Extended m, long long scale);

}  // namespace velkor::powers
