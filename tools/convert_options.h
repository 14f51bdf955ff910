#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/poi_format.h"
#include "io/export_file.h"
#include "io/safe_save.h"

namespace velkor {

// Threads when --jobs is not given: one for each core.
unsigned DefaultJobs();

// The name whose first letters choose a file's dialect (code page bytes),
// and the one messages give it.
struct ConvertOptions;
std::string SourceNameOf(const ConvertOptions& options, const NativePath& inputPath);
std::string MessageNameOf(const ConvertOptions& options, const NativePath& inputPath);

// What the command line asks for.
struct ConvertOptions {
    std::vector<NativePath> inputPaths;  // in order; "-" (at most once) for standard input
    NativePath outputPath = "-";         // "-" (or /dev/stdout and the like) for standard output
    bool append = false;
    // --format, or what -o's suffix asks for.
    PoiFormat format = PoiFormat::Asc;
    PoiFileOptions formatOptions;
    // --split type: one file per cache type, each with its icon, in the
    // folder outputPath (which ends in '/').
    bool split = false;
    std::chrono::milliseconds lockWait = kDefaultLockWait;
    // --name: whose first two letters choose every file's dialect; without
    // it, each file's own name.
    std::optional<std::string> sourceName;
    FilterSettings settings;
    // --along: the GPX file whose routes and tracks keep the caches near them
    // (read when the run starts, into settings.Along).
    std::optional<NativePath> routePath;
    bool printErrors = false;
    unsigned jobs = DefaultJobs();  // threads converting; 1 converts on the main thread
    bool quiet = false;
};

// The outcome of reading the arguments: options to run with, or a text to
// print and the exit status to end with (help, version, usage errors). The
// text is in the program's code page, as every message.
struct ParsedArguments {
    std::optional<ConvertOptions> options;
    std::string message;
    int exitStatus = 0;
};

// arguments: the command line as the system gave it (bytes), program name first.
ParsedArguments ParseConvertArguments(const std::vector<std::string>& arguments);

}  // namespace velkor
