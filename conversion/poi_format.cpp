/*
 * Ties each output format to its name, its dialog filter and its writer. The names and filters
 * come from one table, which also serves the way back from a word or a file's suffix to the
 * format. WritePoiFile builds the plain POI lines itself and hands the other formats to their own
 * writers. The checks of the warning distance and of the file name stand apart from it: it calls
 * neither, so a caller that wants them runs them first.
 */
#include "conversion/poi_format.h"

#include <algorithm>

#include "conversion/ascii_case.h"
#include "conversion/category_icons.h"
#include "conversion/conversion_error.h"
#include "conversion/csv_poi_writer.h"
#include "conversion/gpi_writer.h"
#include "conversion/gpx_poi_writer.h"
#include "conversion/numeric_text.h"
#include "conversion/ov2_writer.h"

namespace velkor {

namespace {

struct FormatFacts {
    PoiFormat format;
    std::string_view name;
    std::string_view filter;
};

// Needs a row for each PoiFormat: FactsOf dereferences what it finds without testing for the end.
// The name doubles as the file suffix that PoiFormatOfFileName looks for.
constexpr FormatFacts kFacts[] = {
    {PoiFormat::Asc, "asc", "POI Warner File (*.asc)"}, {PoiFormat::Ov2, "ov2", "TomTom OV2 (*.ov2)"},
    {PoiFormat::Gpx, "gpx", "Garmin GPX (*.gpx)"},      {PoiFormat::Csv, "csv", "Garmin CSV (*.csv)"},
    {PoiFormat::Gpi, "gpi", "Garmin GPI (*.gpi)"},
};

const FormatFacts& FactsOf(PoiFormat format) {
    return *std::find_if(std::begin(kFacts), std::end(kFacts),
                         [format](const FormatFacts& facts) { return facts.format == format; });
}

// The name after the last folder separator (either kind: a name may come
// from any system), without its suffix.
std::string_view BaseName(std::string_view fileName) {
    // The folder goes first, so that a dot in a folder's name is not taken for the suffix:
    // "a.b/pois" gives "pois". Without a dot rfind returns npos and the whole name stays;
    // "pois.old.gpx" gives "pois.old".
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    return fileName.substr(0, fileName.rfind('.'));
}

// A view of the first digit alone, within name, or an empty view where there is none.
std::string_view AsciiDigitsIn(std::string_view name) {
    const auto digit = std::find_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digit == name.end() ? std::string_view() : std::string_view(&*digit, 1);
}

}  // namespace

std::string_view PoiFormatName(PoiFormat format) { return FactsOf(format).name; }

std::optional<PoiFormat> PoiFormatNamed(std::string_view name) {
    for (const FormatFacts& facts : kFacts) {
        if (facts.name == name) return facts.format;
    }
    return std::nullopt;
}

PoiFormat PoiFormatOfFileName(std::string_view fileName) {
    for (const FormatFacts& facts : kFacts) {
        // The dot belongs to the comparison: "Pois.OV2" is Ov2, but "poisov2" falls through to
        // Asc.
        if (EndsWithIgnoringAsciiCase(fileName, "." + std::string(facts.name))) return facts.format;
    }
    return PoiFormat::Asc;
}

std::string_view PoiFormatFilter(PoiFormat format) { return FactsOf(format).filter; }

bool TryParseAlertMetres(std::string_view text, std::uint32_t& metres) {
    std::int32_t value = 0;
    // The test for less than 1 comes before the cast, which would turn a negative value into a
    // large one. 1 and 10000 pass, 0 and 10001 do not, and metres stays untouched on a refusal.
    if (!TryParseInteger(text, value) || value < 1 || static_cast<std::uint32_t>(value) > kMostAlertMetres)
        return false;
    metres = static_cast<std::uint32_t>(value);
    return true;
}

// Meant for a text TryParseAlertMetres has refused: it does not test the range again, so any whole
// number gets the range message.
std::string AlertFailureMessage(std::string_view text) {
    std::int32_t ignored = 0;
    if (!TryParseInteger(text, ignored)) return IntegerFailureMessage(text);
    return "Die Warnentfernung muss zwischen 1 und " + std::to_string(kMostAlertMetres) + " m liegen";
}

std::string FileNameRefusal(PoiFormat format, std::string_view fileName) {
    if (format != PoiFormat::Gpx && format != PoiFormat::Csv) return {};
    const std::string_view base = BaseName(fileName);
    // Only the base name counts: "2024/pois.gpx" passes, "pois5.gpx" is refused.
    if (AsciiDigitsIn(base).empty()) return {};
    return "Der Dateiname '" + std::string(base) +
           "' enth\xE4lt Ziffern: POI Loader l\xE4se sie als Geschwindigkeit und machte jeden Punkt zur "
           "Geschwindigkeitswarnung. Bitte einen Namen ohne Ziffern w\xE4hlen";
}

std::string WritePoiFile(PoiFormat format, std::span<const PoiEntry> entries, const PoiFileOptions& options) {
    switch (format) {
        case PoiFormat::Asc: {
            std::string out;
            for (const PoiEntry& entry : entries) {
                out.append(entry.longitudeText).append(",").append(entry.latitudeText).append(",\"");
                out.append(entry.comment).append("\"\r\n");
            }
            return out;
        }
        case PoiFormat::Ov2:
            return WriteOv2(entries);
        case PoiFormat::Gpx:
            // Passes the optional on as it is, while the GPI branch below turns a missing distance
            // into 0. The other formats take no warning distance.
            return WriteGpxPois(entries, options.alertMetres);
        case PoiFormat::Csv:
            return WriteCsvPois(entries);
        case PoiFormat::Gpi: {
            // A file of every type is the device's one geocache category, with the icon of no type.
            const std::string_view category =
                options.category.empty() ? kAllCachesCategory : options.category;
            // The icon is looked up by the category as given, even when it is empty; only the name
            // is replaced by kAllCachesCategory.
            return WriteGpi(entries, {category, &IconForCategory(options.category).image,
                                      options.alertMetres.value_or(0)});
        }
    }
    throw ConversionError("Das Format " + std::string(PoiFormatName(format)) +
                          " kann dieses Programm noch nicht schreiben");
}

}  // namespace velkor
