#include "conversion/ov2_writer.h"

#include <algorithm>
#include <cstdint>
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

void PutInteger(std::string& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

void PatchInteger(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string_view NameOf(std::string_view comment) {
    return comment.substr(0, std::min({comment.size(), kOv2NameBytes, comment.find('\0')}));
}

class Ov2Writer {
public:
    Ov2Writer(std::span<const PoiEntry> entries, std::string& out) : entries_(entries), out_(out) {}

    // Writes the block of these points: its skipper, then its POIs or its two halves.
    void Block(std::span<Point> points) {
        const Rectangle box = BoxOf(points);
        const std::size_t start = out_.size();
        out_ += static_cast<char>(kOv2Skipper);
        PutInteger(out_, 0);  // the size, once known
        for (const std::int32_t side : {box.east, box.north, box.west, box.south})
            PutInteger(out_, static_cast<std::uint32_t>(side));
        if (points.size() <= kOv2BlockPois) {
            std::sort(points.begin(), points.end(),
                      [](const Point& a, const Point& b) { return a.index < b.index; });
            for (const Point& point : points) Poi(point);
        } else {
            // Along the longer side, in degrees; a square is cut between east and west.
            const bool byLongitude = std::int64_t{box.east} - box.west >= std::int64_t{box.north} - box.south;
            const auto mid = points.begin() + static_cast<std::ptrdiff_t>(points.size() / 2);
            std::nth_element(points.begin(), mid, points.end(),
                             [byLongitude](const Point& a, const Point& b) {
                                 const std::int32_t x = byLongitude ? a.longitude : a.latitude;
                                 const std::int32_t y = byLongitude ? b.longitude : b.latitude;
                                 return x != y ? x < y : a.index < b.index;
                             });
            Block(points.first(points.size() / 2));
            Block(points.subspan(points.size() / 2));
        }
        PatchInteger(out_, start + 1, static_cast<std::uint32_t>(out_.size() - start));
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

    void Poi(const Point& point) {
        const std::string_view name = NameOf(entries_[point.index].comment);
        out_ += static_cast<char>(kOv2Poi);
        PutInteger(out_, static_cast<std::uint32_t>(kOv2PoiHeadBytes + name.size() + 1));
        PutInteger(out_, static_cast<std::uint32_t>(point.longitude));
        PutInteger(out_, static_cast<std::uint32_t>(point.latitude));
        out_.append(name);
        out_ += '\0';
    }

    std::span<const PoiEntry> entries_;
    std::string& out_;
};

}  // namespace

std::string WriteOv2(std::span<const PoiEntry> entries) {
    std::vector<Point> points(entries.size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Point& point = points[i];
        if (!HundredThousandthsOf(entries[i].longitudeText, point.longitude) ||
            !HundredThousandthsOf(entries[i].latitudeText, point.latitude))
            throw ConversionError(
                "Keine Koordinate einer POI-Zeile: " + std::string(entries[i].longitudeText) + "," +
                std::string(entries[i].latitudeText));
        point.index = static_cast<std::uint32_t>(i);
        bytes += kOv2PoiHeadBytes + NameOf(entries[i].comment).size() + 1;
    }
    std::string out;
    if (points.empty()) return out;
    // The skippers: about two for every full block.
    out.reserve(bytes + kOv2SkipperBytes * (2 * entries.size() / kOv2BlockPois + 2));
    Ov2Writer(entries, out).Block(points);
    return out;
}

}  // namespace velkor
