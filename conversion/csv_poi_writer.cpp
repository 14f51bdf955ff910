#include "conversion/csv_poi_writer.h"

#include "conversion/garmin_text.h"

namespace velkor {

namespace {

void PutQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string WriteCsvPois(std::span<const PoiEntry> entries) {
    std::string out;
    out.reserve(entries.size() * 100);
    for (const PoiEntry& entry : entries) {
        const std::string text = WithoutSpeedMarks(entry.comment);
        out += entry.longitudeText;
        out += ',';
        out += entry.latitudeText;
        out += ',';
        // The code page has one byte for each character: any cut is on a boundary.
        PutQuoted(out, std::string_view(text).substr(0, kGarminNameBytes));
        out += ',';
        PutQuoted(out, text);
        out += "\r\n";
    }
    return out;
}

}  // namespace velkor
