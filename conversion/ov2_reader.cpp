/*
 * Turns the bytes of an OV2 file into flat lists of POIs and blocks. ReadOv2 runs one Reader over
 * the whole input; Records walks the records one after another and calls itself for what lies
 * inside a skipper. Both lists grow in the order of the walk, so a block can name its POIs by a
 * first index and a count. The first record that does not fit ends the reading with an exception.
 */
#include "conversion/ov2_reader.h"

#include <cstdint>

#include "conversion/conversion_error.h"
#include "conversion/ov2_writer.h"

namespace velkor {

namespace {

// Least significant byte first: 15 00 00 00 in hex gives 21. The caller must have made sure that
// four bytes lie at this place. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the others.
std::uint32_t IntegerAt(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

[[noreturn]] void Broken(std::size_t at, const char* why) {
    throw ConversionError("OV2-Datei bei Byte " + std::to_string(at) + ": " + why);
}

class Reader {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // The records from at to end, within `depth` blocks; counts what it read
    // into the block that holds them (kNone: none).
    void Records(std::size_t at, std::size_t end, std::size_t depth, std::size_t holder) {
        while (at < end) {
            if (end - at < 5) Broken(at, "Datensatz zu kurz");
            const unsigned char type = static_cast<unsigned char>(bytes_[at]);
            const std::size_t size = IntegerAt(bytes_, at + 1);
            // Compared with what is left rather than by adding to at, so a huge size cannot wrap
            // around. The literals are split because a hex escape would swallow a following "e" or
            // "b" as a further digit.
            if (size > end - at)
                Broken(at,
                       "Gr\xF6\xDF"
                       "e reicht \xFC"
                       "ber das Ende");
            if (type == kOv2Skipper) {
                // This minimum and the POI's below also keep the loop moving: a size of 0 would
                // leave at where it is for ever.
                if (size < kOv2SkipperBytes) Broken(at, "Skipper zu kurz");
                const std::size_t index = contents_.blocks.size();
                Ov2Block block;
                block.offset = at;
                block.size = size;
                block.east = static_cast<std::int32_t>(IntegerAt(bytes_, at + 5));
                block.north = static_cast<std::int32_t>(IntegerAt(bytes_, at + 9));
                block.west = static_cast<std::int32_t>(IntegerAt(bytes_, at + 13));
                block.south = static_cast<std::int32_t>(IntegerAt(bytes_, at + 17));
                block.depth = depth;
                block.firstPoi = contents_.pois.size();
                contents_.blocks.push_back(block);
                // The block is reached by its index from here on, since blocks added by the inner
                // call may move the vector's storage.
                Records(at + kOv2SkipperBytes, at + size, depth + 1, index);
                contents_.blocks[index].poiCount = contents_.pois.size() - block.firstPoi;
                if (holder != kNone) ++contents_.blocks[holder].directBlocks;
            } else if (type == kOv2Poi) {
                // The 1 is the zero byte, so the least size is 14, a POI with an empty name.
                if (size < kOv2PoiHeadBytes + 1) Broken(at, "POI zu kurz");
                if (bytes_[at + size - 1] != '\0') Broken(at, "Name ohne Null-Byte");
                Ov2Poi poi;
                poi.longitude = static_cast<std::int32_t>(IntegerAt(bytes_, at + 5));
                poi.latitude = static_cast<std::int32_t>(IntegerAt(bytes_, at + 9));
                // A record of 17 bytes has a name of 17 - 13 - 1 = 3 bytes.
                poi.name = bytes_.substr(at + kOv2PoiHeadBytes, size - kOv2PoiHeadBytes - 1);
                contents_.pois.push_back(std::move(poi));
                if (holder != kNone) ++contents_.blocks[holder].directPois;
            } else {
                Broken(at, "unbekannter Datensatztyp");
            }
            at += size;
        }
    }

    // Moves the contents out, so it is to be called once, after Records.
    Ov2Contents Take() { return std::move(contents_); }

private:
    std::string_view bytes_;
    Ov2Contents contents_;
};

}  // namespace

Ov2Contents ReadOv2(std::string_view bytes) {
    Reader reader(bytes);
    reader.Records(0, bytes.size(), 0, Reader::kNone);
    return reader.Take();
}

}  // namespace velkor
