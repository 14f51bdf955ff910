#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "conversion/poi_entry.h"

// The output's POI lines read back into their parts, for the formats that
// are written from them.
namespace velkor {

// The category of the index-th POI line (from 0), whose text is line.
using CategoryLookup = std::function<std::string_view(std::size_t index, std::string_view line)>;

// The POI lines of an output text (lines between CR LF), each as
// `lon,lat,"comment"`; empty lines are passed over. The entries view text.
// Throws ConversionError for a line of another shape or a coordinate out of
// its range (a latitude from -90 to 90, a longitude from -180 to 180).
std::vector<PoiEntry> ReadPoiLines(std::string_view text, const CategoryLookup& categoryOf = {});
// The same with the lines' categories in order, each followed by LF (as a
// run gathers them beside its lines).
std::vector<PoiEntry> ReadPoiLines(std::string_view text, std::string_view categoryLines);

// A coordinate's text, "[sign]digits[.digits]" (one digit at least), in
// units of 1e-5 degree: rounded to the nearest, halfway away from zero,
// from the text's exact decimal value. False for text of another shape or a
// value beyond 1000 degrees.
bool HundredThousandthsOf(std::string_view text, std::int32_t& units);

}  // namespace velkor
