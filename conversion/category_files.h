#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/category_icons.h"
#include "conversion/poi_entry.h"
#include "conversion/poi_format.h"

namespace velkor {

// The name of a cache without a type: its file and its category.
inline constexpr std::string_view kUncategorized = "Other";

// A file name (without suffix) for a category that every device and its
// tools take: ASCII letters, blanks, '-' and '_' only (no '/', no leading
// '.', no digits: POI Loader reads digits in a file's name as a speed
// alert), at most 64 bytes; what else the name holds becomes one blank.
// "Other" where nothing is left; a name that Windows keeps for a device
// (CON, PRN, AUX, NUL) gets " POI" after it.
std::string CategoryFileStem(std::string_view category);

// The POIs of one category, as one file of a set holds them.
struct CategoryGroup {
    std::string name;  // the category as the first of its POIs names it; kUncategorized for none
    std::string stem;  // CategoryFileStem(name)
    const CategoryIcon* icon = nullptr;
    std::vector<PoiEntry> pois;  // in input order
};

// The POIs by category, in the order in which the categories first appear.
// Categories whose file names differ only in case (or not at all) share one
// file, so that the set can be copied onto a device's FAT file system.
std::vector<CategoryGroup> GroupByCategory(std::span<const PoiEntry> pois);

// What a save dialog lists for a set in the format: the format's own entry
// with ", one file per cache type" before its pattern, e.g. "TomTom OV2, one
// file per cache type (*.ov2)".
std::string PoiSetFilter(PoiFormat format);

// One file of a set, by its name in the set's folder.
struct PoiSetFile {
    std::string name;
    std::string bytes;
};

// The set that devices take, one category a file: for each category of the
// entries its POI file in the format, named after the category, and beside
// it its icon as a .bmp of the same name (not for GPI, which holds its icon).
// Nothing for no entries. Throws as WritePoiFile does.
std::vector<PoiSetFile> WriteCategoryFiles(PoiFormat format, std::span<const PoiEntry> entries,
                                           const PoiFileOptions& options);

}  // namespace velkor
