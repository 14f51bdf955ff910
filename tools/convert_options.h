#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "conversion_run.h"

namespace velkor {

// What the command line asks for.
struct ConvertOptions {
    QString exportPath;  // "-" for standard input
    QString outputPath;  // empty for standard output
    bool append = false;
    std::string sourceName;  // whose first two letters choose the dialect
    FilterSettings settings;
    bool printErrors = false;
    bool quiet = false;
};

// The outcome of reading the arguments: options to run with, or a text to
// print and the exit status to end with (help, version, usage errors).
struct ParsedArguments {
    std::optional<ConvertOptions> options;
    std::string message;
    int exitStatus = 0;
};

ParsedArguments ParseConvertArguments(const QStringList& arguments);

}  // namespace velkor
