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

// What a run left out and why it kept nothing are worded in io/messages.h.

}  // namespace velkor
