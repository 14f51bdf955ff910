// The OV2 writer on any POI lines: read back, every POI is there once at its
// rounded position under its cut name, and the skipper tree is sound.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "conversion/ov2_reader.h"
#include "conversion/ov2_writer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/poi_lines_from_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    fuzz_poi::Made made;
    if (!fuzz_poi::Make(data, size, made)) return 0;
    const std::string bytes = velkor::WriteOv2(made.entries);
    const velkor::Ov2Contents read = velkor::ReadOv2(bytes);

    using Poi = std::tuple<std::int32_t, std::int32_t, std::string>;
    // The reader may give the POIs in another order than the entries, so both lists are sorted
    // before they are compared. Equal POIs stay in both, so one lost or doubled shows.
    std::vector<Poi> expected, got;
    for (const velkor::PoiEntry& entry : made.entries) {
        std::int32_t lon = 0, lat = 0;
        FUZZ_CHECK(velkor::HundredThousandthsOf(entry.longitudeText, lon));
        FUZZ_CHECK(velkor::HundredThousandthsOf(entry.latitudeText, lat));
        // The name is cut to its byte limit first and then at its first NUL; without a NUL, find
        // gives npos and the name stays whole.
        std::string_view name = entry.comment.substr(0, velkor::kOv2NameBytes);
        name = name.substr(0, name.find('\0'));
        expected.emplace_back(lon, lat, std::string(name));
    }
    for (const velkor::Ov2Poi& poi : read.pois) got.emplace_back(poi.longitude, poi.latitude, poi.name);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == expected);

    for (const velkor::Ov2Block& block : read.blocks) {
        FUZZ_CHECK(block.poiCount >= 1);
        // A block either holds POIs itself, up to the limit, or exactly two blocks and no POI of
        // its own.
        FUZZ_CHECK(block.directBlocks == 0 ? block.directPois <= velkor::kOv2BlockPois
                                           : block.directBlocks == 2 && block.directPois == 0);
        // The range takes in the POIs of nested blocks too, so an outer rectangle must enclose all
        // that lies below it.
        for (std::size_t i = block.firstPoi; i < block.firstPoi + block.poiCount; ++i) {
            const velkor::Ov2Poi& poi = read.pois[i];
            FUZZ_CHECK(poi.longitude <= block.east && poi.longitude >= block.west);
            FUZZ_CHECK(poi.latitude <= block.north && poi.latitude >= block.south);
        }
        // The outermost block spans the whole file.
        if (block.depth == 0) FUZZ_CHECK(block.size == bytes.size());
    }
    // The same entries give the same bytes.
    FUZZ_CHECK(velkor::WriteOv2(made.entries) == bytes);
    return 0;
}
