/*
 * Reads `lon,lat,"comment"` lines back into entries and turns coordinate texts into whole units of
 * 1e-5 degree. Both go through one digit reader that works in integers, so range checks and
 * rounding act on the decimal text itself, with no binary fraction in between. The reader cuts
 * after five decimals and keeps two flags about the rest: one settles the range limits, the other
 * the rounding. The first line that fails ends the whole read by an exception.
 */
#include "conversion/poi_lines.h"

#include <algorithm>
#include <string>

#include "conversion/conversion_error.h"
#include "conversion/line_text.h"
#include "conversion/place_circle.h"

namespace velkor {

namespace {

// A coordinate text's value cut after its fifth decimal, in units of 1e-5,
// and what its further digits hold.
struct Hundredths {
    bool negative = false;
    std::int64_t units = 0;   // the magnitude, cut
    bool beyond = false;      // a digit after the fifth decimal is not zero
    bool halfOrMore = false;  // the sixth decimal is 5 or more
};

constexpr std::int64_t kUnitsPerDegree = 100000;
constexpr std::int64_t kMostDegrees = 1000;

// Fills result as it goes, so after false it may be half set. "1.234567" gives units 123456 with
// both flags true.
bool ReadHundredths(std::string_view text, Hundredths& result) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) result.negative = text[at++] == '-';
    std::int64_t whole = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        whole = whole * 10 + (text[at] - '0');
        // Tested at each digit, so a long run of digits cannot overflow whole, and the rounded
        // units stay near 1e8, within an int32.
        if (whole > kMostDegrees) return false;
        digits = true;
    }
    std::int64_t fraction = 0;
    int decimals = 0;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++decimals) {
            const int digit = text[at] - '0';
            if (decimals < 5) {
                fraction = fraction * 10 + digit;
            } else {
                if (decimals == 5) result.halfOrMore = digit >= 5;
                if (digit != 0) result.beyond = true;
            }
            digits = true;
        }
    }
    if (!digits || at != text.size()) return false;
    // Pads short fractions to five places: "7.5" has fraction 5, which becomes 50000, so units is
    // 750000.
    for (; decimals < 5; ++decimals) fraction *= 10;
    result.units = whole * kUnitsPerDegree + fraction;
    return true;
}

// Whether the value lies from -degrees to degrees, exactly.
bool Within(const Hundredths& value, std::int64_t degrees) {
    const std::int64_t most = degrees * kUnitsPerDegree;
    // At the limit itself the cut digits decide: 180.0000000 passes, 180.000001 has the same units
    // but is out.
    return value.units < most || (value.units == most && !value.beyond);
}

[[noreturn]] void Refuse(std::size_t lineNumber, const std::string& why) {
    throw ConversionError("Zeile " + std::to_string(lineNumber) + ": " + why);
}

}  // namespace

bool HundredThousandthsOf(std::string_view text, std::int32_t& units) {
    Hundredths value;
    if (!ReadHundredths(text, value)) return false;
    // Rounding the magnitude before the sign takes halves away from zero: "-0.000005" gives -1.
    const std::int64_t magnitude = value.units + (value.halfOrMore ? 1 : 0);
    units = static_cast<std::int32_t>(value.negative ? -magnitude : magnitude);
    return true;
}

std::vector<PoiEntry> ReadPoiLines(std::string_view text, std::string_view categoryLines) {
    std::vector<std::string_view> categories;
    for (std::string_view rest = categoryLines; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        categories.push_back(rest.substr(0, end));
        // The clamp lets a last category without LF end the loop.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return ReadPoiLines(text,
                        [&categories](std::size_t index, std::string_view) { return categories.at(index); });
}

std::vector<PoiEntry> ReadPoiLines(std::string_view text, const CategoryLookup& categoryOf) {
    std::vector<PoiEntry> entries;
    entries.reserve(CountBreaks(text) + 1);
    std::size_t lineNumber = 0;
    ForEachLine(text, [&](std::string_view line) {
        // Empty lines count here but not in entries.size(), so messages give the line's place in
        // the text while categories follow the POI lines alone.
        ++lineNumber;
        if (line.empty()) return;
        const std::size_t first = line.find(',');
        const std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
        const std::string_view rest = second == std::string_view::npos ? "" : line.substr(second + 1);
        PoiEntry entry;
        Hundredths longitude, latitude;
        // Two bytes at least, or a lone quote would pass as both opening and closing. Otherwise
        // longitudeText stays empty, which the next check refuses.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
            entry.longitudeText = line.substr(0, first);
            entry.latitudeText = line.substr(first + 1, second - first - 1);
            entry.comment = rest.substr(1, rest.size() - 2);
        }
        if (entry.longitudeText.empty() || !ReadHundredths(entry.longitudeText, longitude) ||
            !ReadHundredths(entry.latitudeText, latitude))
            Refuse(lineNumber, "keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")");
        if (!Within(longitude, 180)) Refuse(lineNumber, LongitudeFailureMessage(entry.longitudeText));
        if (!Within(latitude, 90)) Refuse(lineNumber, LatitudeFailureMessage(entry.latitudeText));
        if (categoryOf) entry.category = categoryOf(entries.size(), line);
        entries.push_back(entry);
    });
    return entries;
}

}  // namespace velkor
