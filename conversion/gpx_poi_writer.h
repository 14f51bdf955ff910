#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "conversion/poi_entry.h"

namespace velkor {

inline constexpr char kGarminExtensionsNamespace[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";

// A GPX 1.1 document (UTF-8) with one waypoint for each entry: its name the
// comment (each "@" written "(at)", cut at 255 bytes on a character
// boundary, the whole text then in <cmt>), and Garmin's waypoint extension
// with the warning distance in metres and the entry's category, where
// there are any.
std::string WriteGpxPois(std::span<const PoiEntry> entries, std::optional<std::uint32_t> alertMetres);

}  // namespace velkor
