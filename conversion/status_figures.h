#pragma once

#include <cstddef>
#include <string>

#include "conversion/conversion_run.h"
#include "conversion/output_text.h"
#include "conversion/source_kind.h"

namespace velkor {

// What the status box shows after an Append, and the batch converter prints.
struct StatusFigures {
    std::size_t records = 0;  // lines of the whole output, earlier ones included
    std::size_t size = 0;     // its bytes: what a Write would write
    std::size_t errors = 0;   // failed records of the last run
};

StatusFigures ComputeStatusFigures(const OutputText& output, std::size_t runErrorCount);

// "Records: R  Size: S  Errors: E"
std::string StatusLine(const StatusFigures& figures);

// What a run left out, the steps that left nothing out not named:
// "Left out: B by the box, D by distance, T by type, S by status, R as
// repeats, N by the nearest N"; empty
// when nothing was left out.
std::string LeftOutLine(const LeftOutCounts& leftOut);

// Why a run kept nothing, where the input points to a mistake: an export
// without a record (empty, or comments only), an export whose name chooses
// no dialect (no GC or NC in front) or whose every type is a word of the
// other dialect (the name chose the wrong one), a GPX file (gpx) without a
// cache. Every edition says these words, after the file's name; aboutTheName:
// the name's first letters are to blame. Empty text otherwise.
struct NothingKept {
    std::string text;
    bool aboutTheName = false;
};
NothingKept NothingKeptWarning(const RunTally& tally, SourceKind kind, bool gpx);

}  // namespace velkor
