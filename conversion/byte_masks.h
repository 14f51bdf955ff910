#pragma once

// Which bytes of a 64-byte block are quotes, commas, blanks or line ends, one
// bit per byte (bit i for byte i): a record line is then split by bit tests
// instead of a loop per field. Three variants give the same bits: SSE2 where
// the processor has it, 64-bit words everywhere else, and the byte loop they
// are tested against.

#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/swar.h"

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

// The masks of 64 bytes byte by byte: the reference the others must equal.
inline BlockMasks MasksOfBytes(const char* p) {
    BlockMasks m;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '"') m.quote |= bit;
        if (c == ',') m.comma |= bit;
        if (c <= 0x20) m.blank |= bit;
        if (c == '\r' || c == '\n' || c == 0) m.lineEnd |= bit;
    }
    return m;
}

// The same from eight 64-bit words, on every platform.
inline BlockMasks MasksOfWords(const char* p) {
    using namespace swar;
    BlockMasks m;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t x = Load(p + 8 * i);
        const int shift = 8 * i;
        m.quote |= Gather(Equal(x, '"')) << shift;
        m.comma |= Gather(Equal(x, ',')) << shift;
        m.blank |= Gather(Below(x, 0x21)) << shift;
        m.lineEnd |= Gather(Equal(x, '\r') | Equal(x, '\n') | Below(x, 1)) << shift;
    }
    return m;
}

#if defined(VELKOR_BYTE_MASKS_SSE2)
// The same from four 16-byte SSE2 compares each. Blanks are the bytes that
// an unsigned minimum with 0x20 leaves as they are.
inline BlockMasks MasksOfSse2(const char* p) {
    BlockMasks m;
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
    return m;
}
#endif

// The masks of the 64 bytes at p, by the fastest variant this build has.
inline BlockMasks MasksOf(const char* p) {
#if defined(VELKOR_BYTE_MASKS_SSE2)
    return MasksOfSse2(p);
#else
    return MasksOfWords(p);
#endif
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
