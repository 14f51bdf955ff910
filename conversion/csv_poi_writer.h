#pragma once

#include <span>
#include <string>

#include "conversion/poi_entry.h"

namespace velkor {

// One `lon,lat,"name","comment"` line (CR LF) for each entry, in the code
// page: the name the comment cut at 255 bytes, the comment whole, each "@"
// written "(at)" and each quote doubled.
std::string WriteCsvPois(std::span<const PoiEntry> entries);

}  // namespace velkor
