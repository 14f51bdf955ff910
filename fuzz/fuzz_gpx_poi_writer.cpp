// The GPX writer on any POI lines: expat reads the document whole, with one
// waypoint for each line at its coordinates, its name well-formed UTF-8 of
// at most 255 bytes, and its category and warning distance.
#include <expat.h>

#include <string>
#include <vector>

#include "conversion/code_page.h"
#include "conversion/garmin_text.h"
#include "conversion/gpx_poi_writer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/poi_lines_from_bytes.h"

namespace {

// Every value stays text, so the checks compare what the document holds without rounding. An
// element that never comes leaves its field empty, which is how a missing proximity is told.
struct Waypoint {
    std::string lat, lon, name, cmt, category, proximity;
};

struct Reading {
    std::vector<Waypoint> waypoints;
    std::string text, element;
};

// The parser is made with '|' as its separator, so an element in a namespace arrives as URI, '|'
// and local name. Plain attributes such as lat carry no namespace. The array alternates names and
// values and ends with a null name, hence the step of two.
void Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(user);
    reading.element = name;
    reading.text.clear();
    if (reading.element == "http://www.topografix.com/GPX/1/1|wpt") {
        reading.waypoints.emplace_back();
        for (int i = 0; attributes[i]; i += 2) {
            const std::string attribute = attributes[i];
            if (attribute == "lat") reading.waypoints.back().lat = attributes[i + 1];
            if (attribute == "lon") reading.waypoints.back().lon = attributes[i + 1];
        }
    }
}

void End(void* user, const XML_Char* name) {
    auto& reading = *static_cast<Reading*>(user);
    const std::string element = name;
    // Elements that end before the first wpt starts have no waypoint to fill, and back() needs
    // one.
    if (reading.waypoints.empty()) return;
    Waypoint& waypoint = reading.waypoints.back();
    const std::string gpxx = std::string(velkor::kGarminExtensionsNamespace) + "|";
    if (element == "http://www.topografix.com/GPX/1/1|name") waypoint.name = reading.text;
    if (element == "http://www.topografix.com/GPX/1/1|cmt") waypoint.cmt = reading.text;
    if (element == gpxx + "Category") waypoint.category = reading.text;
    if (element == gpxx + "Proximity") waypoint.proximity = reading.text;
    reading.text.clear();
}

// Expat may hand over the text of one element in several calls, so it is gathered here until End
// takes it.
void Text(void* user, const XML_Char* text, int length) {
    static_cast<Reading*>(user)->text.append(text, static_cast<std::size_t>(length));
}

// What the writer makes of code page text: "@" written "(at)", the
// control characters XML forbids as "?", in UTF-8.
std::string AsWritten(std::string_view codePage) {
    std::string text = velkor::Utf8FromCodePage(velkor::WithoutSpeedMarks(codePage));
    // Going byte by byte is enough in UTF-8: every byte of a multi-byte character is 0x80 or
    // above, so only real control characters match.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < ' ' && c != '\t') c = '?';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    fuzz_poi::Made made;
    if (!fuzz_poi::Make(data, size, made)) return 0;
    // Make has succeeded, so data[0] exists. Its bit 4 decides whether there is a distance: a
    // first byte of 4 gives 4 * 37 + 1 = 149, a first byte of 3 gives none.
    const std::optional<std::uint32_t> alert =
        data[0] & 4 ? std::optional<std::uint32_t>(data[0] * 37u + 1) : std::nullopt;
    const std::string document = velkor::WriteGpxPois(made.entries, alert);

    Reading reading;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Text);
    const bool parsed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    FUZZ_CHECK(parsed);
    // The loop below indexes both lists by i, so their sizes must agree first.
    FUZZ_CHECK(reading.waypoints.size() == made.entries.size());
    for (std::size_t i = 0; i < made.entries.size(); ++i) {
        const velkor::PoiEntry& entry = made.entries[i];
        const Waypoint& waypoint = reading.waypoints[i];
        FUZZ_CHECK(waypoint.lat == entry.latitudeText);
        // Longitude 180 is written -180 (GPX stops short of 180).
        FUZZ_CHECK(waypoint.lon == entry.longitudeText ||
                   (waypoint.lon == "-" + std::string(entry.longitudeText) &&
                    entry.longitudeText.starts_with("180")));
        const std::string text = AsWritten(entry.comment);
        FUZZ_CHECK(waypoint.name.size() <= velkor::kGarminNameBytes);
        FUZZ_CHECK(text.starts_with(waypoint.name));
        // A name that was cut needs the whole text in cmt.
        FUZZ_CHECK(waypoint.name == text || waypoint.cmt == text);
        // A shorter name must be within three bytes of the limit, the most that keeping a UTF-8
        // character of four bytes whole can cost: with 255 bytes, a cut name has at least 252.
        FUZZ_CHECK(waypoint.name.size() == text.size() ||
                   waypoint.name.size() + 4 > velkor::kGarminNameBytes);
        FUZZ_CHECK(waypoint.category == AsWritten(entry.category));
        FUZZ_CHECK(waypoint.proximity == (alert ? std::to_string(*alert) : ""));
    }
    return 0;
}
