/*
 * Builds cache exports record by record from a seeded random engine, and turns such an export into
 * a GPX document. GenerateExport takes the engine's raw numbers modulo a range, so the sequence of
 * draws decides the bytes: a draw added or removed changes what follows it. Coordinate shares that
 * engine by reference and moves it on by three draws. GpxOfExport draws nothing; it splits the
 * export's lines again and passes their fields through Xml, which expects code page bytes. The
 * column numbers it uses must match the order in which GenerateExport writes the columns.
 */
#include "bench/export_generator.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

#include "conversion/code_page.h"
#include "conversion/line_text.h"
#include "conversion/record_fields.h"

namespace velkor::bench {

namespace {

// The last word holds the single byte 0xFC, which is not valid UTF-8 by itself, so names also
// exercise the code page conversion. Adding a word changes the output for a given seed.
constexpr std::array<std::string_view, 12> kWords = {
    "Old", "Mill", "Pond", "Lake", "View", "Hill", "Bridge", "Forest", "Tower", "Path", "Stone", "M\xFChle"};
constexpr std::array<std::string_view, 7> kGcTypes = {"Traditional Cache", "Multi-cache",   "Webcam Cache",
                                                      "Event Cache",       "Virtual Cache", "Unknown Cache",
                                                      "Letterbox Hybrid"};
// Must have as many entries as kGcTypes: GenerateExport binds one reference to either array, which
// needs both to be of the same type.
constexpr std::array<std::string_view, 7> kNcTypes = {"normal",  "multi",   "webcam",      "event",
                                                      "virtual", "unknown", "locationless"};
constexpr std::array<std::string_view, 6> kSizes = {"Micro", "Small", "Regular",
                                                    "Large", "Other", "Not chosen"};

// Coordinates as exports write them, with 5 or 6 decimals; no library
// formatting, so the bytes are the same everywhere.
std::string Coordinate(std::mt19937_64& random, int degrees) {
    const bool negative = random() % 2;
    const std::uint64_t decimals = random() % 2 ? 5 : 6;
    std::uint64_t scale = decimals == 5 ? 100000 : 1000000;
    // The coordinate as a whole number of its last decimal place, always below degrees * scale, so
    // 90 or 180 itself is not reached. With 5 decimals, 4900123 stands for 49.00123.
    const std::uint64_t value = random() % (static_cast<std::uint64_t>(degrees) * scale);
    std::string whole = std::to_string(value / scale);
    // Adding scale and dropping the leading 1 keeps the zeros in front: 123 becomes 100123, then
    // "00123". Without it 49.00123 would come out as 49.123.
    std::string fraction = std::to_string(value % scale + scale).substr(1);
    return (negative ? "-" : "") + whole + "." + fraction;
}

}  // namespace

std::string GenerateExport(const std::string& dialect, std::size_t records, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // Any dialect other than "GC" gets the NC form. Both forms make the same number of draws, so
    // one seed gives them the same names and coordinates.
    const bool gc = dialect == "GC";
    std::string out = "#no,name,owner,difficulty,terrain,lat,lon,type,size,waypoint\r\n";
    // An estimate that spares most regrowth; longer records only make the string grow.
    out.reserve(records * 90);
    for (std::size_t i = 0; i < records; ++i) {
        std::string name;
        const int words = 1 + static_cast<int>(random() % 4);
        for (int w = 0; w < words; ++w) {
            // The first word takes no separator and no draw for one. A comma inside the name is
            // why the name is written in quotes below.
            if (w) name += random() % 8 == 0 ? ", " : " ";
            name += kWords[random() % kWords.size()];
        }
        // Doubled quotes stand for one quote inside a quoted field, so the name reads "the best"
        // with single pairs once split.
        if (random() % 20 == 0) name += " \"\"the best\"\"";
        const auto& types = gc ? kGcTypes : kNcTypes;
        std::string type(types[random() % types.size()]);
        std::string size(kSizes[random() % kSizes.size()]);
        std::string lat = Coordinate(random, 90);
        const std::string lon = Coordinate(random, 180);
        // The record keeps its ten fields; only the latitude stops being a number, as in
        // 49.50123x.
        if (random() % 100 == 0) lat += "x";  // about 1% broken records
        if (!gc) {
            // Changes ASCII capitals only and asks no locale: "Not chosen" becomes "not chosen".
            for (char& c : size) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        out += std::to_string(i + 1);
        out += ",\"" + name + "\",owner" + std::to_string(random() % 5000) + ",";
        out += std::to_string(1 + random() % 5) + "," + std::to_string(1 + random() % 5) + ",";
        out += lat + "," + lon + ",\"" + type + "\",\"" + size + "\",";
        // Numbered from the index, so waypoints are unique within an export: the first is GC100000
        // or N100000.
        out += (gc ? "GC" : "N") + std::to_string(100000 + i) + "\r\n";
    }
    return out;
}

namespace {

// Export text (code page bytes) as XML character data in UTF-8.
std::string Xml(std::string_view bytes) {
    std::string text;
    // Converting comes before escaping. The bytes of a multi-byte UTF-8 character are all above
    // 0x7F, so none can be taken for one of the markup characters.
    for (const char c : Utf8FromCodePage(bytes)) {
        switch (c) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '"':
                // Needed because lat and lon are put into quoted attributes.
                text += "&quot;";
                break;
            default:
                text += c;
        }
    }
    return text;
}

}  // namespace

std::string GpxOfExport(std::string_view exportText) {
    std::string gpx =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1.0\" creator=\"velkor-gen-export\" "
        "xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
        "  <name>Pocket Query</name>\r\n  <desc>Geocache file generated for benchmarks</desc>\r\n"
        "  <time>2026-12-15T12:00:00Z</time>\r\n";
    RecordFields fields;
    // The normalized text is a temporary that lives until ForEachLine returns, so the line views
    // hold throughout the callback but must not be kept after it.
    ForEachLine(NormalizeLineBreaks(std::string(exportText)), [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        SplitRecordLine(line, fields);
        // Guards each column by number: 1 name, 2 owner, 3 difficulty, 4 terrain, 5 lat, 6 lon, 7
        // type, 8 size, 9 waypoint.
        const auto has = [&](std::size_t i) { return i < fields.Count(); };
        const auto field = [&](std::size_t i) { return Xml(fields.At(i)); };
        gpx += "  <wpt";
        // A broken latitude is copied as it stands, so the GPX carries the same broken records as
        // the export.
        if (has(5)) gpx += " lat=\"" + field(5) + "\"";
        if (has(6)) gpx += " lon=\"" + field(6) + "\"";
        gpx += ">\r\n    <time>2025-06-01T00:00:00Z</time>\r\n";
        if (has(9)) gpx += "    <name>" + field(9) + "</name>\r\n";
        const std::string name = has(1) ? field(1) : "";
        gpx += "    <desc>" + name + " by " + (has(2) ? field(2) : "") + "</desc>\r\n";
        gpx += "    <url>https://example.org/geocache/" + (has(9) ? field(9) : "") + "</url>\r\n";
        gpx += "    <sym>Geocache</sym>\r\n    <type>Geocache</type>\r\n";
        gpx +=
            "    <groundspeak:cache id=\"1\" available=\"True\" archived=\"False\" "
            "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\">\r\n";
        if (has(1)) gpx += "      <groundspeak:name>" + name + "</groundspeak:name>\r\n";
        // Owner, difficulty and terrain keep their element, left empty, when the column is
        // missing; name, type and container lose theirs.
        gpx += "      <groundspeak:placed_by>" + (has(2) ? field(2) : "") + "</groundspeak:placed_by>\r\n";
        if (has(7)) gpx += "      <groundspeak:type>" + field(7) + "</groundspeak:type>\r\n";
        if (has(8)) gpx += "      <groundspeak:container>" + field(8) + "</groundspeak:container>\r\n";
        gpx += "      <groundspeak:difficulty>" + (has(3) ? field(3) : "") + "</groundspeak:difficulty>\r\n";
        gpx += "      <groundspeak:terrain>" + (has(4) ? field(4) : "") + "</groundspeak:terrain>\r\n";
        gpx +=
            "      <groundspeak:country>Germany</groundspeak:country>\r\n"
            "      <groundspeak:short_description html=\"False\">A cache near a nice "
            "place.</groundspeak:short_description>\r\n"
            "      <groundspeak:long_description html=\"True\">&lt;p&gt;Walk to the place, look around and "
            "find the container. Please put it back as you found "
            "it.&lt;/p&gt;</groundspeak:long_description>\r\n"
            "      <groundspeak:encoded_hints>Haqre gur fgbar</groundspeak:encoded_hints>\r\n"
            "      <groundspeak:logs>\r\n"
            "        <groundspeak:log id=\"2\"><groundspeak:date>2025-07-01T19:00:00Z</groundspeak:date>"
            "<groundspeak:type>Found it</groundspeak:type><groundspeak:finder "
            "id=\"3\">someone</groundspeak:finder>"
            "<groundspeak:text encoded=\"False\">Found it quickly, thanks for the cache!</groundspeak:text>"
            "</groundspeak:log>\r\n"
            "      </groundspeak:logs>\r\n"
            "      <groundspeak:travelbugs />\r\n"
            "    </groundspeak:cache>\r\n  </wpt>\r\n";
    });
    gpx += "</gpx>\r\n";
    return gpx;
}

}  // namespace velkor::bench
