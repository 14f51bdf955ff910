#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/poi_entry.h"

// The files the output can be written as, chosen and made in this one place
// for every edition: the POI lines (and what is kept beside them) in, the
// file's bytes out.
namespace velkor {

enum class PoiFormat {
    Asc,  // the POI lines themselves, CR LF
    Ov2,  // TomTom's binary POI file with its index of rectangles
    Gpx,  // GPX 1.1 waypoints with Garmin's extension (POI Loader, devices)
    Csv,  // lon,lat,"name","comment" (POI Loader, head units)
    Gpi,  // Garmin's own POI file
};

// Every format in the order the editions offer them.
inline constexpr PoiFormat kPoiFormats[] = {PoiFormat::Asc, PoiFormat::Ov2, PoiFormat::Gpx, PoiFormat::Csv,
                                            PoiFormat::Gpi};

// The format's word on the command line and in the page's settings: "asc",
// "ov2", "gpx", "csv", "gpi"; also the files' suffix without its dot.
std::string_view PoiFormatName(PoiFormat format);
// The format a word names (exactly, in lower case); none for any other.
std::optional<PoiFormat> PoiFormatNamed(std::string_view name);
// The format a file's name asks for by its suffix (.ov2, .gpx, .csv, .gpi, in
// any case); Asc for every other name.
PoiFormat PoiFormatOfFileName(std::string_view fileName);
// What a save dialog lists for the format, e.g. "TomTom OV2 (*.ov2)".
std::string_view PoiFormatFilter(PoiFormat format);

// The warning distance of --alert: whole metres from 1 to kMostAlertMetres.
inline constexpr std::uint32_t kMostAlertMetres = 10000;
// False where text is no such distance.
bool TryParseAlertMetres(std::string_view text, std::uint32_t& metres);
// Why text is no such distance (German, as the program's messages are).
std::string AlertFailureMessage(std::string_view text);

// What a format takes beyond the entries.
struct PoiFileOptions {
    // The warning distance the device sounds at; none: the device's own.
    std::optional<std::uint32_t> alertMetres;
    // The one category of a file of a set (see category_files.h), for the
    // formats that name theirs (GPI); empty for a file of every category.
    std::string_view category = {};
};

// Why a file of this name would mislead the device, empty where it would
// not: POI Loader takes digits in a GPX or CSV file's name for a speed limit
// and turns every point into a speed alert. fileName: the file's own name
// or its path, code page bytes.
std::string FileNameRefusal(PoiFormat format, std::string_view fileName);

// The file's bytes for the entries, in their order. Throws ConversionError
// for a format this build cannot write.
std::string WritePoiFile(PoiFormat format, std::span<const PoiEntry> entries, const PoiFileOptions& options);

}  // namespace velkor
