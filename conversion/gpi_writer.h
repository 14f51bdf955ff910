#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/indexed_image.h"
#include "conversion/poi_entry.h"

namespace velkor {

// The category of a file that holds every cache type.
inline constexpr std::string_view kAllCachesCategory = "Geocaches";
// The longest proximity alert a GPI file holds, in metres.
inline constexpr std::uint32_t kMaxGpiAlertMetres = 32767;
// The most bytes of a POI's name; a longer comment is kept whole beside it.
inline constexpr std::size_t kMaxGpiNameBytes = 255;
// The most POIs of one area of the file, which a device searches as one.
inline constexpr std::size_t kGpiPoisPerArea = 128;

struct GpiOptions {
    std::string_view category;           // the file's category as the device lists it
    const IndexedImage* icon = nullptr;  // every POI's icon; none: the device's own
    std::uint32_t alertMetres = 0;       // a proximity alert at this distance; 0: none
};

// Writes the POIs as a Garmin POI file (.gpi), the file Garmin's car
// devices load from Garmin/POI: one category, its icon, and for every POI
// its position, its name (the comment, in Windows-1252, cut at 255 bytes)
// and the alert. The bytes depend on nothing but the POIs and the options
// (the file's date is made from its content). Throws ConversionError for a
// coordinate outside the earth's and an alert beyond kMaxGpiAlertMetres.
std::string WriteGpi(std::span<const PoiEntry> pois, const GpiOptions& options);

}  // namespace velkor
