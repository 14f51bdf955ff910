#pragma once

// Word-at-a-time byte tests: eight bytes of text in one 64-bit integer, each
// test giving the high bit (0x80) of every byte it finds. Plain integer work,
// so every platform gives the same bits. Words are read little-endian on
// every platform (byte i of the text is byte i of the word, counted from the
// low end), so the first byte found is the lowest set bit.

#include <bit>
#include <cstdint>
#include <cstring>

namespace velkor::swar {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The eight bytes at p, byte 0 lowest.
inline std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// High bit of each byte below n (1 <= n <= 0x80), exact for every byte: the
// low seven bits plus 0x80 - n carry into the high bit just when they are at
// least n, without a carry into the next byte (at most 0x7F + 0x7F); a byte
// whose own high bit is set is at least 0x80 and so never below n.
constexpr std::uint64_t Below(std::uint64_t word, unsigned n) {
    return ~(((word & kLows) + kOnes * (0x80 - n)) | word) & kHighs;
}
constexpr std::uint64_t Equal(std::uint64_t word, unsigned char c) { return Below(word ^ (kOnes * c), 1); }

// Below with one instruction less, exact only for the lowest byte found: the
// subtraction's borrow out of a byte below n may set bits of the bytes above
// it, never of those below. For finding the first such byte.
constexpr std::uint64_t BelowFlags(std::uint64_t word, unsigned n) {
    return (word - kOnes * n) & ~word & kHighs;
}
constexpr std::uint64_t EqualFlags(std::uint64_t word, unsigned char c) {
    return BelowFlags(word ^ (kOnes * c), 1);
}

// The high bits of the eight bytes gathered into the low eight bits (byte i
// to bit i): each bit, moved to the low end of its byte, is multiplied into
// bit 56 + i by the one power of two of the multiplier that puts it there;
// the others land on distinct bits and no two sums carry.
constexpr std::uint64_t Gather(std::uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ULL) >> 56; }

// High bit of each byte that is no ASCII digit, exact up to the first one: a
// digit (0x30..0x39) minus 0x30 borrows nothing and plus 0x46 stays below
// 0x80; a byte below 0x30 borrows into its high bit, one above 0x39 carries
// into it. Bytes after the first no-digit may be flagged wrongly.
constexpr std::uint64_t NoDigitFlags(std::uint64_t word) {
    return ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & kHighs;
}

// The value of eight digit values (0..9, one a byte, the first digit in the
// lowest byte) as one number: pairs, then fours, then all eight, each step a
// multiply-add of neighbours that stays inside its lanes (99, 9999 and
// 99999999 fit in 8, 16 and 32 bits).
constexpr std::uint64_t EightDigitsValue(std::uint64_t digits) {
    digits = digits * 10 + (digits >> 8);
    return (((digits & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((digits >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

}  // namespace velkor::swar
