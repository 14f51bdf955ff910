#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace velkor {

struct Rgb {
    std::uint8_t red, green, blue;
};

// The colour that devices leave transparent in a POI icon.
inline constexpr Rgb kTransparentMagenta{0xFF, 0x00, 0xFF};

// A small picture of palette indices, rows from the top, as the icons are
// drawn. Views into data the caller keeps.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> pixels;  // width * height indices
    std::span<const Rgb> palette;          // at most 256 colours
};

// The picture as a Windows bitmap file: 8 bits a pixel, uncompressed, rows
// from the bottom padded to four bytes, and a palette of all 256 entries
// (those the picture does not use black), as TomTom and Garmin devices and
// Garmin's tools take a POI icon.
std::string BmpFile(const IndexedImage& image);

// The bytes of one row as a bitmap stores them: padded to four.
inline int PaddedRowBytes(int width) { return (width + 3) / 4 * 4; }

}  // namespace velkor
