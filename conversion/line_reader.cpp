#include "line_reader.h"

namespace velkor {

void LineReader::Feed(std::string_view chunk, const Visit& visit) {
    if (ended_) return;
    std::size_t pos = 0;
    if (pendingCr_ && !chunk.empty()) {
        pendingCr_ = false;
        if (chunk.front() == '\n') pos = 1; // the LF of a CR LF split between chunks
    }
    const std::size_t n = chunk.size();
    while (pos < n) {
        std::size_t end = pos;
        while (end < n && chunk[end] != '\r' && chunk[end] != '\n' && chunk[end] != '\0') ++end;
        if (end == n) {
            partial_.append(chunk.substr(pos));
            return;
        }
        const std::string_view piece = chunk.substr(pos, end - pos);
        const char stop = chunk[end];
        if (stop == '\0') {
            partial_.append(piece);
            Finish(visit);
            ended_ = true;
            return;
        }
        if (partial_.empty()) {
            visit(piece);
        } else {
            partial_.append(piece);
            visit(partial_);
            partial_.clear();
        }
        pos = end + 1;
        if (stop == '\r') {
            if (pos == n) {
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

} // namespace velkor
