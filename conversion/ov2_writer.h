#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "conversion/poi_entry.h"

// TomTom's OV2 POI file: simple POI records (type 2) behind skipper records
// (type 1) that give each block's size and rectangle, so that a device
// passes over the blocks far from it without reading their POIs.
namespace velkor {

inline constexpr unsigned char kOv2Skipper = 1;
inline constexpr unsigned char kOv2Poi = 2;
// A skipper: type, block size, then east, north, west, south.
inline constexpr std::size_t kOv2SkipperBytes = 21;
// A POI record before its name: type, record size, longitude, latitude.
inline constexpr std::size_t kOv2PoiHeadBytes = 13;
// The most POIs a block holds without being split.
inline constexpr std::size_t kOv2BlockPois = 20;
// The most bytes of a name; the zero byte after it comes on top.
inline constexpr std::size_t kOv2NameBytes = 255;

// The file's bytes: the entries' POIs (coordinates rounded to 1e-5 degree,
// names the comments cut at kOv2NameBytes) in blocks of at most
// kOv2BlockPois, each larger block split at the median along its longer
// side. Equal coordinates keep their input order, so the bytes follow from
// the entries alone. Throws ConversionError for a coordinate that is no
// POI line's.
std::string WriteOv2(std::span<const PoiEntry> entries);

}  // namespace velkor
