#include "conversion/line_reader.h"

#include "conversion/byte_scan.h"

namespace velkor {

void LineReader::Feed(std::string_view chunk, const Visit& visit) {
    if (ended_) return;
    std::size_t pos = 0;
    if (pendingCr_ && !chunk.empty()) {
        pendingCr_ = false;
        if (chunk.front() == '\n') pos = 1;  // the LF of a CR LF split between chunks
    }
    // One pass over the bytes finds the breaks and a NUL, after which nothing counts.
    const char* const chunkEnd = chunk.data() + chunk.size();
    while (pos < chunk.size()) {
        const char* start = chunk.data() + pos;
        const char* brk = byte_scan::FindLineBreakOrNul(start, chunkEnd);
        if (brk == chunkEnd || *brk == '\0') {
            partial_.append(start, brk);
            if (brk == chunkEnd) return;
            Finish(visit);
            ended_ = true;
            return;
        }
        const std::size_t end = static_cast<std::size_t>(brk - chunk.data());
        const std::string_view piece = chunk.substr(pos, end - pos);
        if (partial_.empty()) {
            visit(piece);
        } else {
            partial_.append(piece);
            visit(partial_);
            partial_.clear();
        }
        pos = end + 1;
        if (*brk == '\r') {
            if (pos == chunk.size()) {
                pendingCr_ = true;
            } else if (chunk[pos] == '\n') {
                ++pos;
            }
        }
    }
}

void LineReader::Finish(const Visit& visit) {
    if (ended_) return;
    if (!partial_.empty()) visit(partial_);
    partial_.clear();
}

}  // namespace velkor
