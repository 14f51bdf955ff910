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
    const std::pair<std::size_t, const char*> parts[] = {
        {leftOut.box, " by the box"},
        {leftOut.distance, " by distance"},
        {leftOut.type, " by type"},
        {leftOut.status, " by status"},
        {leftOut.repeats, " as repeats"},
        {leftOut.unsolved, " as unsolved"},
        {leftOut.facts, " by D/T, date or favourites"},
        {leftOut.lacking, " without D/T, date or favourites"},
        {leftOut.nearest, " by the nearest N"}};
    std::string line;
    for (const auto& [count, why] : parts) {
        if (count == 0) continue;
        line += line.empty() ? "Left out: " : ", ";
        line += std::to_string(count) + why;
    }
    return line;
}

NothingKept NothingKeptWarning(const RunTally& tally, SourceKind kind, bool gpx) {
    if (gpx)
        return {tally.records == 0 && tally.children == 0
                    ? "no geocache in this GPX file: its waypoints are not caches"
                    : ""};
    if (tally.records == 0) return {"no record in this export: it holds nothing but empty and comment lines"};
    if (kind == SourceKind::None)
        return {"the name starts with neither GC nor NC, so no record is converted", true};
    if (tally.kept != 0 || tally.typed == 0 || tally.otherKind != tally.typed) return {};
    const bool gc = kind == SourceKind::GC;
    return {std::string("every type is a word of the ") + (gc ? "NC" : "GC") +
                " dialect, but the name chooses " + (gc ? "GC" : "NC") + ": no record is converted",
            true};
}

}  // namespace velkor
