#pragma once

#include <span>
#include <string>

#include "conversion/category_files.h"

namespace velkor {

// A set of files as one zip archive, the page's download of a set: each
// file deflated under its name, in the set's order, with one fixed date,
// so that the same set gives the same bytes. minizip writes it.
std::string SetArchive(std::span<const PoiSetFile> files);

}  // namespace velkor
