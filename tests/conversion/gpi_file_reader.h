#pragma once
// A reader of the GPI files Velkor writes, for the tests and the fuzzing:
// strict about every record's size and place, so that a record written one
// byte off fails here even where a lenient reader would go on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::test {

struct GpiPoi {
    std::int32_t latitude = 0, longitude = 0;  // semicircles
    std::string name;
    std::string comment;            // the whole comment, where the name was cut
    std::uint16_t alertMetres = 0;  // 0: no alert
    bool alertFlag = false;         // the POI's own "has alerts" byte
    std::optional<std::uint16_t> iconReference;
};

struct GpiArea {
    std::int32_t north = 0, east = 0, south = 0, west = 0;
    bool alertFlag = false;
    std::vector<GpiPoi> pois;
};

struct GpiIcon {
    int width = 0, height = 0, bitsPerPixel = 0, rowBytes = 0;
    std::uint32_t transparent = 0, paletteEntries = 0;
    std::vector<std::uint8_t> pixels;    // rows from the top, without padding
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
};

struct GpiFile {
    std::uint32_t date = 0;
    std::string headerName;
    std::uint16_t codePage = 0;
    std::string category;
    std::vector<GpiArea> areas;
    std::optional<GpiIcon> icon;

    std::size_t PoiCount() const;
};

// Throws std::runtime_error saying where the file breaks the layout.
GpiFile ReadGpiFile(std::string_view bytes);

}  // namespace velkor::test
