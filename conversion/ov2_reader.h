#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An OV2 file read back whole, its index with it: to check what the writer
// made, and to read a file of another program the same way.
namespace velkor {

struct Ov2Poi {
    std::int32_t longitude = 0, latitude = 0;  // in 1e-5 degree
    std::string name;                          // without its zero byte
    bool operator==(const Ov2Poi&) const = default;
};

// A skipper record and the block it heads.
struct Ov2Block {
    std::size_t offset = 0, size = 0;  // in the file, the skipper included
    std::int32_t east = 0, north = 0, west = 0, south = 0;
    std::size_t depth = 0;         // 0 for a block within no other
    std::size_t firstPoi = 0;      // index of its first POI in Ov2Contents::pois
    std::size_t poiCount = 0;      // POIs within it, at any depth
    std::size_t directPois = 0;    // POIs that are its own records
    std::size_t directBlocks = 0;  // blocks that are its own records
};

struct Ov2Contents {
    std::vector<Ov2Poi> pois;      // in file order
    std::vector<Ov2Block> blocks;  // in file order (a block before those within it)
};

// Reads simple POI records (type 2) and skippers (type 1). Throws
// ConversionError for any other record, a size that does not fit, or a
// name without its zero byte.
Ov2Contents ReadOv2(std::string_view bytes);

}  // namespace velkor
