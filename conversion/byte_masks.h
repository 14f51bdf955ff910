#pragma once

// Which bytes of a 64-byte block are quotes, commas, blanks or line ends, one
// bit per byte (bit i for byte i): a record line is then split by bit tests
// instead of a loop per field. SSE2 where the processor has it; elsewhere the
// same bits from 64-bit words, or byte by byte where words are not
// little-endian.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELKOR_BYTE_MASKS_SSE2 1
#endif

namespace velkor::byte_masks {

struct BlockMasks {
    std::uint64_t quote = 0;    // '"'
    std::uint64_t comma = 0;    // ','
    std::uint64_t blank = 0;    // 0x00 to 0x20: blanks, line breaks and NUL
    std::uint64_t lineEnd = 0;  // CR, LF or NUL
};

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit of each byte below n (1 <= n <= 0x80), exactly.
constexpr std::uint64_t Below(std::uint64_t word, unsigned n) {
    return ~(((word & kLows) + kOnes * (0x80 - n)) | word) & kHighs;
}
constexpr std::uint64_t Equal(std::uint64_t word, unsigned char c) { return Below(word ^ (kOnes * c), 1); }
// The bytes' high bits gathered into the low eight bits.
constexpr std::uint64_t Gather(std::uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ULL) >> 56; }

}  // namespace detail

// The masks of the 64 bytes at p.
inline BlockMasks MasksOf(const char* p) {
    BlockMasks m;
#if defined(VELKOR_BYTE_MASKS_SSE2)
    const __m128i quote = _mm_set1_epi8('"'), comma = _mm_set1_epi8(','), space = _mm_set1_epi8(0x20);
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto bits = [&](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
        };
        m.quote |= bits(_mm_cmpeq_epi8(x, quote));
        m.comma |= bits(_mm_cmpeq_epi8(x, comma));
        m.blank |= bits(_mm_cmpeq_epi8(_mm_min_epu8(x, space), x));
        m.lineEnd |= bits(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, nul)));
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        using namespace detail;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t x;
            std::memcpy(&x, p + 8 * i, 8);
            const int shift = 8 * i;
            m.quote |= Gather(Equal(x, '"')) << shift;
            m.comma |= Gather(Equal(x, ',')) << shift;
            m.blank |= Gather(Below(x, 0x21)) << shift;
            m.lineEnd |= Gather(Equal(x, '\r') | Equal(x, '\n') | Below(x, 1)) << shift;
        }
    } else {
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (c == '"') m.quote |= bit;
            if (c == ',') m.comma |= bit;
            if (c <= 0x20) m.blank |= bit;
            if (c == '\r' || c == '\n' || c == 0) m.lineEnd |= bit;
        }
    }
#endif
    return m;
}

// Each bit the parity of the set bits at and below it: over quote marks, the
// bytes from an opening quote up to (not including) its closing one.
constexpr std::uint64_t PrefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

}  // namespace velkor::byte_masks
