/*
 * Lays out a whole bitmap file in a string: headers, palette, then pixel rows. The sizes are
 * worked out first, so the header fields are final when written and must agree with the bytes that
 * follow.
 */
#include "conversion/indexed_image.h"

#include "conversion/little_endian.h"

namespace velkor {

std::string BmpFile(const IndexedImage& image) {
    constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40, kPalette = 256 * 4;
    // A picture of 22 by 22 has rows of 24 bytes, 528 bytes of pixels and a file of 1078 + 528 =
    // 1606 bytes.
    const auto rowBytes = static_cast<std::uint32_t>(PaddedRowBytes(image.width));
    const auto pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    const std::uint32_t pixelStart = kFileHeader + kInfoHeader + kPalette;

    std::string out;
    out.reserve(pixelStart + pixelBytes);
    LittleEndian le(out);
    out += "BM";
    le.U32(pixelStart + pixelBytes);
    le.U32(0);  // reserved
    le.U32(pixelStart);
    le.U32(kInfoHeader);
    le.U32(static_cast<std::uint32_t>(image.width));
    le.U32(static_cast<std::uint32_t>(image.height));  // positive: rows from the bottom
    le.U16(1);                                         // planes
    le.U16(8);                                         // bits a pixel
    le.U32(0);                                         // no compression
    le.U32(pixelBytes);
    le.U32(2835);  // 72 dpi, in pixels a metre
    le.U32(2835);
    le.U32(256);  // colours in the palette
    le.U32(0);    // all of them matter
    // Runs to 256 whatever the palette's size, because pixelStart counts 1024 bytes here. The
    // format wants blue first.
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{0, 0, 0};
        le.U8(c.blue);
        le.U8(c.green);
        le.U8(c.red);
        le.U8(0);
    }
    // The source's last row goes out first; pixels must hold width * height indices, as nothing
    // checks it here.
    for (int row = image.height - 1; row >= 0; --row) {
        const auto start = static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width);
        for (int x = 0; x < image.width; ++x) le.U8(image.pixels[start + static_cast<std::size_t>(x)]);
        for (auto pad = static_cast<std::uint32_t>(image.width); pad < rowBytes; ++pad) le.U8(0);
    }
    return out;
}

}  // namespace velkor
