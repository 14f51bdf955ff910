#pragma once

#include <cstdint>
#include <cstring>

#include "conversion/extended.h"

// Moves numbers between the software extended type and the x87 unit's long
// double, bit for bit (meaningful where x87::kAvailable holds).
namespace velkor::x87 {

inline long double ToX87(const Extended& x) {
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signExponent =
        static_cast<std::uint16_t>((x.Negative() ? 0x8000 : 0) | x.BiasedExponent());
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline Extended FromX87(long double value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    return Extended::FromBits((signExponent >> 15) != 0, signExponent & 0x7FFF, significand);
}

// Whether the unit rounds long double arithmetic to 64 bits here (some
// systems set the x87 unit to 53 bits).
inline bool RoundsToSixtyFourBits() {
    volatile long double tiny = 0x1p-62L;
    volatile long double sum = 1.0L + tiny;
    return sum - 1.0L == tiny;
}

}  // namespace velkor::x87
