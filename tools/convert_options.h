#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "io/export_file.h"
#include "io/safe_save.h"

namespace velkor {

// Threads when --jobs is not given: one for each core.
unsigned DefaultJobs();

// What the command line asks for.
struct ConvertOptions {
    NativePath inputPath;         // "-" for standard input
    NativePath outputPath = "-";  // "-" (or /dev/stdout and the like) for standard output
    bool append = false;
    std::chrono::milliseconds lockWait = kDefaultLockWait;
    std::string sourceName;  // whose first two letters choose the dialect
    FilterSettings settings;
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
