/*
 * Flushes the held partial line; Feed calls it before setting ended_.
 */
#include "conversion/line_reader.h"

namespace velkor {

void LineReader::Finish(const Visit& visit) {
    if (ended_) return;
    if (!partial_.empty()) visit(partial_);
    partial_.clear();
}

}  // namespace velkor
