#include "conversion/ov2_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/poi_lines.h"

namespace velkor {

namespace {

struct Point {
    std::int32_t longitude, latitude;
    std::uint32_t index;  // in the input, for ties and for the order within a block
};

struct Rectangle {
    std::int32_t east, north, west, south;
};

char* PutInteger(char* to, std::uint32_t value) {
    to[0] = static_cast<char>(value & 0xFF);
    to[1] = static_cast<char>((value >> 8) & 0xFF);
    to[2] = static_cast<char>((value >> 16) & 0xFF);
    to[3] = static_cast<char>(value >> 24);
    return to + 4;
}

std::string_view NameOf(std::string_view comment) {
    return comment.substr(0, std::min({comment.size(), kOv2NameBytes, comment.find('\0')}));
}

// How many blocks hold n POIs.
std::size_t BlocksFor(std::size_t n) {
    if (n == 0) return 0;
    if (n <= kOv2BlockPois) return 1;
    return 1 + BlocksFor(n / 2) + BlocksFor(n - n / 2);
}

// A coordinate and the input order as one number, ordered as the pair is.
std::uint64_t KeyOf(std::int32_t coordinate, std::uint32_t index) {
    return (std::uint64_t{static_cast<std::uint32_t>(coordinate) ^ 0x80000000u} << 32) | index;
}

// Lays out the blocks: writes each skipper and notes where each POI's
// record goes. The records are written afterwards in input order, which
// reads the names where they lie, one after the other, rather than in the
// blocks' order all over the text.
class Ov2Layout {
public:
    // nameBytes: of each entry's name, in input order; recordAt: where each
    // entry's record goes, filled in.
    Ov2Layout(const std::vector<std::uint8_t>& nameBytes, std::vector<char*>& recordAt)
        : nameBytes_(nameBytes), recordAt_(recordAt) {}

    // Writes the block of these points: its skipper, then room for its POIs
    // or its two halves. Returns the end of the block.
    char* Block(std::span<Point> points, char* at) {
        const Rectangle box = BoxOf(points);
        char* const start = at;
        *at = static_cast<char>(kOv2Skipper);
        at += 5;  // the size, once known
        for (const std::int32_t side : {box.east, box.north, box.west, box.south})
            at = PutInteger(at, static_cast<std::uint32_t>(side));
        if (points.size() <= kOv2BlockPois) {
            // A few points: insertion into input order.
            for (std::size_t i = 1; i < points.size(); ++i) {
                const Point point = points[i];
                std::size_t j = i;
                for (; j > 0 && points[j - 1].index > point.index; --j) points[j] = points[j - 1];
                points[j] = point;
            }
            for (const Point& point : points) {
                recordAt_[point.index] = at;
                at += kOv2PoiHeadBytes + nameBytes_[point.index] + 1;
            }
        } else {
            // Along the longer side, in degrees; a square is cut between east and west.
            const auto mid = points.begin() + static_cast<std::ptrdiff_t>(points.size() / 2);
            if (std::int64_t{box.east} - box.west >= std::int64_t{box.north} - box.south) {
                std::nth_element(points.begin(), mid, points.end(), [](const Point& a, const Point& b) {
                    return KeyOf(a.longitude, a.index) < KeyOf(b.longitude, b.index);
                });
            } else {
                std::nth_element(points.begin(), mid, points.end(), [](const Point& a, const Point& b) {
                    return KeyOf(a.latitude, a.index) < KeyOf(b.latitude, b.index);
                });
            }
            at = Block(points.first(points.size() / 2), at);
            at = Block(points.subspan(points.size() / 2), at);
        }
        PutInteger(start + 1, static_cast<std::uint32_t>(at - start));
        return at;
    }

private:
    static Rectangle BoxOf(std::span<const Point> points) {
        Rectangle box{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        for (const Point& point : points) {
            box.east = std::max(box.east, point.longitude);
            box.north = std::max(box.north, point.latitude);
            box.west = std::min(box.west, point.longitude);
            box.south = std::min(box.south, point.latitude);
        }
        return box;
    }

    const std::vector<std::uint8_t>& nameBytes_;
    std::vector<char*>& recordAt_;
};

void PutPoi(const Point& point, std::string_view name, char* at) {
    *at++ = static_cast<char>(kOv2Poi);
    at = PutInteger(at, static_cast<std::uint32_t>(kOv2PoiHeadBytes + name.size() + 1));
    at = PutInteger(at, static_cast<std::uint32_t>(point.longitude));
    at = PutInteger(at, static_cast<std::uint32_t>(point.latitude));
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';
}

}  // namespace

std::string WriteOv2(std::span<const PoiEntry> entries) {
    std::vector<Point> points(entries.size());
    std::vector<std::uint8_t> nameBytes(entries.size());
    static_assert(kOv2NameBytes <= UINT8_MAX);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Point& point = points[i];
        if (!HundredThousandthsOf(entries[i].longitudeText, point.longitude) ||
            !HundredThousandthsOf(entries[i].latitudeText, point.latitude))
            throw ConversionError(
                "Keine Koordinate einer POI-Zeile: " + std::string(entries[i].longitudeText) + "," +
                std::string(entries[i].latitudeText));
        point.index = static_cast<std::uint32_t>(i);
        nameBytes[i] = static_cast<std::uint8_t>(NameOf(entries[i].comment).size());
        bytes += kOv2PoiHeadBytes + nameBytes[i] + 1;
    }
    std::string out(bytes + kOv2SkipperBytes * BlocksFor(points.size()), '\0');
    if (points.empty()) return out;
    const std::vector<Point> inInputOrder = points;
    std::vector<char*> recordAt(points.size());
    Ov2Layout(nameBytes, recordAt).Block(points, out.data());
    for (std::size_t i = 0; i < entries.size(); ++i)
        PutPoi(inInputOrder[i], entries[i].comment.substr(0, nameBytes[i]), recordAt[i]);
    return out;
}

}  // namespace velkor
