/*
 * Takes the output's line count and size together with the caller's error count, and formats the
 * three as one line without a line break.
 */
#include "conversion/status_figures.h"

namespace velkor {

StatusFigures ComputeStatusFigures(const OutputText& output, std::size_t runErrorCount) {
    return {output.LineCount(), output.Size(), runErrorCount};
}

std::string StatusLine(const StatusFigures& figures) {
    return "Records: " + std::to_string(figures.records) + "  Size: " + std::to_string(figures.size) +
           "  Errors: " + std::to_string(figures.errors);
}

}  // namespace velkor
