#include "conversion/gpi_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/semicircles.h"

namespace velkor {

namespace {

// Record types. One with kHasOwnSize set carries, after its size, the size of
// its own fields before the records nested in it.
constexpr std::uint32_t kHasOwnSize = 0x80000;
constexpr std::uint32_t kHeader = 0, kPoiHeader = 1, kPoi = 2 | kHasOwnSize, kAlert = 3, kIconReference = 4,
                        kIcon = 5, kComment = 0xA, kArea = 8 | kHasOwnSize, kCategory = 9 | kHasOwnSize,
                        kEnd = 0xFFFF;
constexpr std::uint16_t kCodePage = 1252;
// Garmin's clock counts from 1989-12-31; the content's hash is added to
// 2020-01-01, so that two files of a set differ in date as devices want.
constexpr std::uint32_t kDateBase = 946771200;

inline void Prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

struct Point {
    // While the points are cut: the coordinate they are cut along (made
    // unsigned in its order) above the input order, so that one comparison
    // of numbers orders them, ties by input order; the input order below.
    std::uint64_t key;
    std::int32_t latitude;
    std::int32_t longitude;

    std::uint32_t Index() const { return static_cast<std::uint32_t>(key); }
    void KeyBy(std::int32_t coordinate) {
        key = (std::uint64_t{static_cast<std::uint32_t>(coordinate) ^ 0x80000000u} << 32) | Index();
    }
};

struct Bounds {
    std::int32_t north, east, south, west;
};

Bounds BoundsOf(std::span<const Point> points) {
    Bounds b{points[0].latitude, points[0].longitude, points[0].latitude, points[0].longitude};
    for (const Point& p : points) {
        b.north = std::max(b.north, p.latitude);
        b.south = std::min(b.south, p.latitude);
        b.east = std::max(b.east, p.longitude);
        b.west = std::min(b.west, p.longitude);
    }
    return b;
}

// Cuts the points into areas of at most kGpiPoisPerArea, each time at the
// median along the longer side; ties go by input order, so the areas are
// the same with every standard library. Each area keeps input order.
void CutIntoAreas(std::span<Point> points, std::vector<std::span<Point>>& areas) {
    if (points.size() <= kGpiPoisPerArea) {
        std::sort(points.begin(), points.end(),
                  [](const Point& a, const Point& b) { return a.Index() < b.Index(); });
        areas.push_back(points);
        return;
    }
    const Bounds b = BoundsOf(points);
    const bool alongLatitude = std::int64_t{b.north} - b.south > std::int64_t{b.east} - b.west;
    for (Point& p : points) p.KeyBy(alongLatitude ? p.latitude : p.longitude);
    const auto middle = points.begin() + static_cast<std::ptrdiff_t>(points.size() / 2);
    std::nth_element(points.begin(), middle, points.end(),
                     [](const Point& a, const Point& b) { return a.key < b.key; });
    const std::size_t half = points.size() / 2;
    CutIntoAreas(points.first(half), areas);
    CutIntoAreas(points.subspan(half), areas);
}

// The file's bytes, written at a place in a buffer made large enough
// beforehand: every POI's record is filled without the buffer growing.
class GpiRecords {
public:
    GpiRecords(std::string& out, std::size_t most) : out_(out) { out_.resize(most); }
    // Drops the room that was not needed.
    void Finish() { out_.resize(here_); }

    void U8(std::uint8_t v) { out_[here_++] = static_cast<char>(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bytes(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(&out_[here_], bytes.data(), bytes.size());
        here_ += bytes.size();
    }
    // A text with its language ("EN": the code page says how to read it).
    void Text(std::string_view bytes) {
        U32(static_cast<std::uint32_t>(bytes.size() + 4));
        Bytes("EN");
        U16(static_cast<std::uint16_t>(bytes.size()));
        Bytes(bytes);
    }

    // A record's type and size; the size is filled in at End.
    std::size_t Begin(std::uint32_t type) {
        U32(type);
        const std::size_t sizeAt = here_;
        U32(0);
        if (type & kHasOwnSize) U32(0);
        return sizeAt;
    }
    // The record's own fields end here; what follows are the records in it.
    void EndOwnFields(std::size_t sizeAt) { PatchU32(sizeAt + 4, SizeFrom(sizeAt + 8)); }
    void End(std::size_t sizeAt, std::uint32_t type) {
        PatchU32(sizeAt, SizeFrom(sizeAt + ((type & kHasOwnSize) ? 8 : 4)));
    }

    std::size_t Here() const { return here_; }
    // Room for n bytes that the caller fills.
    char* Claim(std::size_t n) {
        char* at = &out_[here_];
        here_ += n;
        return at;
    }
    void PatchU32(std::size_t at, std::uint32_t v) {
        const std::size_t was = here_;
        here_ = at;
        U32(v);
        here_ = was;
    }
    std::string_view From(std::size_t start) const {
        return std::string_view(out_).substr(start, here_ - start);
    }

private:
    std::uint32_t SizeFrom(std::size_t start) const { return static_cast<std::uint32_t>(here_ - start); }
    std::string& out_;
    std::size_t here_ = 0;
};

std::string CoordinateMessage(std::string_view what, std::string_view text, std::string_view range) {
    return std::string(what) + " '" + std::string(text) + "' liegt f\xFCr eine GPI-Datei nicht zwischen " +
           std::string(range);
}

std::vector<Point> PositionsOf(std::span<const PoiEntry> pois) {
    std::vector<Point> points(pois.size());
    for (std::size_t i = 0; i < pois.size(); ++i) {
        Point& p = points[i];
        if (!TextToSemicircles(pois[i].latitudeText, 90, p.latitude)) {
            throw ConversionError(CoordinateMessage("Die Breite", pois[i].latitudeText, "-90 und 90"));
        }
        if (!TextToSemicircles(pois[i].longitudeText, 180, p.longitude)) {
            throw ConversionError(CoordinateMessage("Die L\xE4nge", pois[i].longitudeText, "-180 und 180"));
        }
        p.key = i;
    }
    return points;
}

// Stores little-endian integers into room claimed for them: the writer's
// work for every POI, which a pointer of its own keeps fast (stores of
// bytes through the buffer itself could alias its size).
class Filler {
public:
    explicit Filler(char* at) : p_(at) {}
    void U8(std::uint8_t v) { *p_++ = static_cast<char>(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Text(std::string_view bytes) {  // as GpiRecords::Text
        U32(static_cast<std::uint32_t>(bytes.size() + 4));
        U8('E');
        U8('N');
        U16(static_cast<std::uint16_t>(bytes.size()));
        if (!bytes.empty()) std::memcpy(p_, bytes.data(), bytes.size());
        p_ += bytes.size();
    }

private:
    char* p_;
};

constexpr std::size_t kTextHead = 8;    // a text's lengths and language
constexpr std::size_t kRecordHead = 8;  // type and size
constexpr std::size_t kAlertRecord = kRecordHead + 12;
constexpr std::size_t kIconReferenceRecord = kRecordHead + 2;

// A POI record's size after its size field, and of its own fields.
struct PoiSizes {
    std::size_t own, size;
};

PoiSizes SizesOf(const PoiEntry& poi, const GpiOptions& options) {
    const std::size_t own = 4 + 4 + 2 + 1 + kTextHead + std::min(poi.comment.size(), kMaxGpiNameBytes);
    const bool cut = poi.comment.size() > kMaxGpiNameBytes;
    return {own, own + (options.alertMetres > 0 ? kAlertRecord : 0) +
                     (options.icon ? kIconReferenceRecord : 0) +
                     (cut ? kRecordHead + kTextHead + poi.comment.size() : 0)};
}

void WritePoi(GpiRecords& records, const Point& point, const PoiEntry& poi, const GpiOptions& options) {
    const std::string_view name = poi.comment.substr(0, kMaxGpiNameBytes);
    const bool alert = options.alertMetres > 0, icon = options.icon != nullptr;
    const bool cut = poi.comment.size() > kMaxGpiNameBytes;
    // The sizes are known before: no patching.
    const auto [own, size] = SizesOf(poi, options);
    Filler f(records.Claim(kRecordHead + 4 + size));
    f.U32(kPoi);
    f.U32(static_cast<std::uint32_t>(size));
    f.U32(static_cast<std::uint32_t>(own));
    f.U32(static_cast<std::uint32_t>(point.latitude));
    f.U32(static_cast<std::uint32_t>(point.longitude));
    f.U16(1);
    f.U8(alert ? 1 : 0);
    f.Text(name);
    if (alert) {
        f.U32(kAlert);
        f.U32(12);
        f.U16(static_cast<std::uint16_t>(options.alertMetres));
        f.U16(0);  // no speed
        // Fixed values of a proximity alert as devices expect them; 4 says
        // the alert is by distance.
        f.U32(0x00100100);
        f.U8(1);
        f.U8(1);
        f.U8(4);
        f.U8(0x10);
    }
    if (icon) {
        f.U32(kIconReference);
        f.U32(2);
        f.U16(0);  // the category's first and only icon
    }
    if (cut) {
        f.U32(kComment);
        f.U32(static_cast<std::uint32_t>(kTextHead + poi.comment.size()));
        f.Text(poi.comment);
    }
}

std::size_t IconRecordBytes(const IndexedImage& icon) {
    return kRecordHead + 36 + static_cast<std::size_t>(PaddedRowBytes(icon.width)) * icon.height + 256 * 4;
}

void WriteIcon(GpiRecords& le, const IndexedImage& icon) {
    GpiRecords& records = le;
    const auto rowBytes = static_cast<std::uint32_t>(PaddedRowBytes(icon.width));
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(icon.height);
    const std::size_t at = records.Begin(kIcon);
    le.U16(0);  // its number, which the POIs refer to
    le.U16(static_cast<std::uint16_t>(icon.height));
    le.U16(static_cast<std::uint16_t>(icon.width));
    le.U16(static_cast<std::uint16_t>(rowBytes));
    le.U16(8);  // bits a pixel
    le.U16(0);
    le.U32(pixelBytes);
    le.U32(0x2C);
    le.U32(256);       // palette entries
    le.U32(0xFF00FF);  // the transparent colour, magenta
    le.U32(1);         // transparency on
    le.U32(pixelBytes + 0x2C);
    for (int row = 0; row < icon.height; ++row) {  // from the top, unlike a .bmp
        const auto start = static_cast<std::size_t>(row) * static_cast<std::size_t>(icon.width);
        for (int x = 0; x < icon.width; ++x) le.U8(icon.pixels[start + static_cast<std::size_t>(x)]);
        for (auto pad = static_cast<std::uint32_t>(icon.width); pad < rowBytes; ++pad) le.U8(0);
    }
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < icon.palette.size() ? icon.palette[i] : Rgb{0, 0, 0};
        le.U8(c.red);
        le.U8(c.green);
        le.U8(c.blue);
        le.U8(0);
    }
    records.End(at, kIcon);
}

// A date from the content, the same on every platform: four lanes of
// little-endian words, multiplied and folded, fast enough for any file.
std::uint32_t HashOf(std::string_view bytes) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    const auto word = [&bytes](std::size_t at) {
        std::uint64_t w = 0;
        for (int i = 7; i >= 0; --i)
            w = (w << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return w;
    };
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32) {
        for (std::size_t k = 0; k < 4; ++k) lanes[k] = (lanes[k] ^ word(at + 8 * k)) * kOdd;
    }
    std::uint64_t h = bytes.size();
    for (; at < bytes.size(); ++at) h = (h ^ static_cast<unsigned char>(bytes[at])) * kOdd;
    for (std::uint64_t lane : lanes) h = (h ^ lane ^ (lane >> 29)) * kOdd;
    return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

std::string WriteGpi(std::span<const PoiEntry> pois, const GpiOptions& options) {
    if (options.alertMetres > kMaxGpiAlertMetres) {
        throw ConversionError(
            "Eine GPI-Datei warnt h\xF6"
            "chstens " +
            std::to_string(kMaxGpiAlertMetres) + " m vor einem Punkt");
    }
    std::vector<Point> points = PositionsOf(pois);
    std::vector<std::span<Point>> areas;
    if (!points.empty()) CutIntoAreas(points, areas);

    // A category's name as long as a POI's.
    const std::string_view name = options.category.substr(0, kMaxGpiNameBytes);
    std::string out;
    // What the POIs and the icon take, and room for the rest.
    std::size_t most = 1024 + areas.size() * 64 + (options.icon ? IconRecordBytes(*options.icon) : 0);
    for (const PoiEntry& poi : pois) most += kRecordHead + 4 + SizesOf(poi, options).size;
    GpiRecords records(out, most);
    GpiRecords& le = records;

    const std::size_t header = records.Begin(kHeader);
    le.Bytes("GRMREC00");
    const std::size_t dateAt = le.Here();
    le.U32(0);
    le.U16(0);
    le.U16(static_cast<std::uint16_t>(name.size()));
    le.Bytes(name);
    records.End(header, kHeader);

    const std::size_t poiHeader = records.Begin(kPoiHeader);
    le.Bytes("POI");
    le.Bytes(std::string_view("\0\0\0", 3));
    le.Bytes("00");
    le.U16(kCodePage);
    le.U16(0);
    records.End(poiHeader, kPoiHeader);

    const std::size_t contentStart = le.Here();
    const std::size_t category = records.Begin(kCategory);
    records.Text(name);
    for (std::span<Point> area : areas) {
        const std::size_t at = records.Begin(kArea);
        const Bounds b = BoundsOf(area);
        le.I32(b.north);
        le.I32(b.east);
        le.I32(b.south);
        le.I32(b.west);
        le.U32(0);
        le.U16(1);
        le.U8(options.alertMetres > 0 ? 1 : 0);
        records.EndOwnFields(at);
        for (std::size_t k = 0; k < area.size(); ++k) {
            // An area's POIs lie anywhere in the input: their texts are
            // fetched ahead, the entry first and then what it points to.
            if (k + 8 < area.size()) Prefetch(&pois[area[k + 8].Index()]);
            if (k + 4 < area.size()) Prefetch(pois[area[k + 4].Index()].comment.data());
            WritePoi(records, area[k], pois[area[k].Index()], options);
        }
        records.End(at, kArea);
    }
    // The category's own part ends before its icon, which follows the POIs.
    records.EndOwnFields(category);
    if (options.icon) WriteIcon(records, *options.icon);
    records.End(category, kCategory);

    records.Begin(kEnd);  // size 0
    le.PatchU32(dateAt, kDateBase + (HashOf(records.From(contentStart)) & 0x7FFFFFF));
    records.Finish();
    return out;
}

}  // namespace velkor
