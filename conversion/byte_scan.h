#pragma once

// Finding the first byte of a small set, eight bytes at a time in a 64-bit
// word (see swar.h): the hot loops of splitting and line reading look at
// every byte of an export. And copying the few bytes of a field without a
// library call.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/swar.h"

namespace velkor::byte_scan {

using swar::BelowFlags;
using swar::EqualFlags;

// The first byte in [p, end) for which Flags(word) or the byte test says yes,
// or end.
template <typename Flags, typename Test>
const char* FindFirst(const char* p, const char* end, Flags flags, Test test) {
    while (end - p >= 8) {
        if (const std::uint64_t found = flags(swar::Load(p))) return p + std::countr_zero(found) / 8;
        p += 8;
    }
    while (p < end && !test(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first comma, blank (0x01..0x20) or NUL: where an unquoted field ends.
inline const char* FindFieldEnd(const char* p, const char* end) {
    return FindFirst(
        p, end, [](std::uint64_t w) { return BelowFlags(w, 0x21) | EqualFlags(w, ','); },
        [](unsigned char c) { return c <= 0x20 || c == ','; });
}

// The first double quote or NUL.
inline const char* FindQuoteOrNul(const char* p, const char* end) {
    return FindFirst(
        p, end, [](std::uint64_t w) { return EqualFlags(w, '"') | BelowFlags(w, 1); },
        [](unsigned char c) { return c == '"' || c == 0; });
}

// The first LF, CR or NUL.
inline const char* FindLineBreakOrNul(const char* p, const char* end) {
    return FindFirst(
        p, end, [](std::uint64_t w) { return EqualFlags(w, '\n') | EqualFlags(w, '\r') | BelowFlags(w, 1); },
        [](unsigned char c) { return c == '\n' || c == '\r' || c == 0; });
}

// Copies bytes to to and returns their end. Most are a few bytes of a field:
// up to sixteen go as two overlapping words, since a copy of a varying
// length would call the library.
inline char* CopyShort(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

}  // namespace velkor::byte_scan
