#include "conversion/status_figures.h"

#include <utility>

namespace velkor {

StatusFigures ComputeStatusFigures(const OutputText& output, std::size_t runErrorCount) {
    return {output.LineCount(), output.Size(), runErrorCount};
}

std::string StatusLine(const StatusFigures& figures) {
    return "Records: " + std::to_string(figures.records) + "  Size: " + std::to_string(figures.size) +
           "  Errors: " + std::to_string(figures.errors);
}

std::string LeftOutLine(const LeftOutCounts& leftOut) {
    const std::pair<std::size_t, const char*> parts[] = {{leftOut.box, " by the box"},
                                                         {leftOut.type, " by type"},
                                                         {leftOut.status, " by status"},
                                                         {leftOut.repeats, " as repeats"}};
    std::string line;
    for (const auto& [count, why] : parts) {
        if (count == 0) continue;
        line += line.empty() ? "Left out: " : ", ";
        line += std::to_string(count) + why;
    }
    return line;
}

}  // namespace velkor
