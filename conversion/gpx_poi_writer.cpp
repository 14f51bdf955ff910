/*
 * Builds the GPX document in one string, entry by entry. A comment passes through
 * WithoutSpeedMarks, becomes UTF-8, is cut to the name's length and is escaped only while being
 * appended, so the cut counts the text's own bytes and never splits an entity. Coordinates stay
 * text throughout and keep the digits they came with.
 */
#include "conversion/gpx_poi_writer.h"

#include "conversion/code_page.h"
#include "conversion/garmin_text.h"

namespace velkor {

namespace {

// Code page text as XML character data (UTF-8): markup characters as
// entities, the control characters XML 1.0 forbids as "?".
void PutText(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: bytes of a multi-byte UTF-8 character
                // would be negative there, compare below the blank and turn into "?". CR and LF
                // become "?" as well; of the bytes below the blank only the tab stays.
                out += static_cast<unsigned char>(c) < ' ' && c != '\t' ? '?' : c;
        }
    }
}

// Whether a coordinate text's value is exactly 180.
bool IsPlus180(std::string_view text) {
    // "+0180.00" loses its sign and leading zero, then "180", and the ".00" left over holds only
    // zeros: true. "180.01" and "1800" fail on what is left, "-180" on its sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    while (text.size() > 1 && text[0] == '0' && text[1] != '.') text.remove_prefix(1);
    if (!text.starts_with("180")) return false;
    text.remove_prefix(3);
    return text.empty() || (text.front() == '.' && text.find_first_not_of('0', 1) == std::string_view::npos);
}

// GPX's longitudes stop short of 180: the same meridian is written -180.
void PutLongitude(std::string& out, std::string_view text) {
    if (IsPlus180(text)) {
        out += '-';
        // The plus must go once the minus is written: "+180.0" becomes "-180.0", not "-+180.0".
        if (text.front() == '+') text.remove_prefix(1);
    }
    out += text;
}

}  // namespace

std::string WriteGpxPois(std::span<const PoiEntry> entries, std::optional<std::uint32_t> alertMetres) {
    std::string out;
    out.reserve(400 + entries.size() * 200);
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:gpxx=\"";
    out += kGarminExtensionsNamespace;
    out += "\" version=\"1.1\" creator=\"Velkor\">\r\n";
    // The same for all entries, so built once; without an alert it is empty and can be appended
    // unconditionally.
    const std::string proximity =
        alertMetres ? "<gpxx:Proximity>" + std::to_string(*alertMetres) + "</gpxx:Proximity>" : "";
    for (const PoiEntry& entry : entries) {
        out += "<wpt lat=\"";
        out += entry.latitudeText;
        out += "\" lon=\"";
        PutLongitude(out, entry.longitudeText);
        out += "\">";
        const std::string text = Utf8FromCodePage(WithoutSpeedMarks(entry.comment));
        const std::string_view name = CutUtf8(text, kGarminNameBytes);
        if (!name.empty()) {
            out += "<name>";
            PutText(out, name);
            out += "</name>";
        }
        // A shorter name means the cut took something away; a comment that fits gets no <cmt>.
        if (name.size() < text.size()) {
            out += "<cmt>";
            PutText(out, text);
            out += "</cmt>";
        }
        if (alertMetres || !entry.category.empty()) {
            // The extension's elements in the order of its schema.
            out += "<extensions><gpxx:WaypointExtension>";
            out += proximity;
            if (!entry.category.empty()) {
                out += "<gpxx:Categories><gpxx:Category>";
                PutText(out, Utf8FromCodePage(WithoutSpeedMarks(entry.category)));
                out += "</gpxx:Category></gpxx:Categories>";
            }
            out += "</gpxx:WaypointExtension></extensions>";
        }
        out += "</wpt>\r\n";
    }
    out += "</gpx>\r\n";
    return out;
}

}  // namespace velkor
