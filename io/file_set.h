#pragma once

#include <chrono>
#include <span>

#include "conversion/category_files.h"
#include "io/export_file.h"
#include "io/safe_save.h"

namespace velkor {

// Saves a set of files into a folder, each whole through SafeSave. The
// folder is made where it is missing (not its parents): IoError "Ordner
// <folder> kann nicht erstellt werden" otherwise. folder may end in '/'.
void SaveFileSet(const NativePath& folder, std::span<const PoiSetFile> files,
                 std::chrono::milliseconds lockWait = kDefaultLockWait);

}  // namespace velkor
