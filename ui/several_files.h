#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/failure_list.h"
#include "conversion/output_categories.h"
#include "conversion/seen_waypoints.h"
#include "io/export_file.h"

namespace velkor {

class OutputText;

// Several files chosen in Read at once: Append converts them from their
// files one after another, as velkor-convert converts the files it is
// given, into one output; one that is refused refuses them all.

// Opens each file as Read opens one (a regular file, within the pane's
// capacity) and closes it again. Throws as Read does.
void CheckSeveralFiles(const std::vector<NativePath>& paths, const ReadLimits& limits);

// What the input pane shows of them: each file's name on a line (UTF-8).
std::string SeveralFilesText(const std::vector<NativePath>& paths);

// Converts the files in order into output (each line's category noted in
// categories), each with its own name's
// dialect, its failures named by their file; seen as the window's output
// knows its caches (see AppendSession). Each is opened when its turn comes
// and read where it is needed. progress(done, total) is told the bytes read.
// Throws IoError for a file that is refused or cannot be read, and what
// progress throws; then output and seen may hold part of the run, which the
// caller drops.
struct SeveralFilesRun {
    std::size_t errors = 0;
    LeftOutCounts leftOut;
    std::string note;  // why a file kept nothing, each after its name (code page)
};
SeveralFilesRun AppendSeveralFiles(
    const std::vector<NativePath>& paths, const FilterSettings& settings, SeenWaypoints& seen,
    OutputText& output, OutputCategories& categories, FailureList& failures,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress);

}  // namespace velkor
