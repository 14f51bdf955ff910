#include "conversion/line_reader.h"

#include <cstring>

namespace velkor {

void LineReader::Feed(std::string_view chunk, const Visit& visit) {
    if (ended_) return;
    std::size_t pos = 0;
    if (pendingCr_ && !chunk.empty()) {
        pendingCr_ = false;
        if (chunk.front() == '\n') pos = 1;  // the LF of a CR LF split between chunks
    }
    // Nothing after a NUL counts; find it once, then look only for breaks.
    const std::size_t nul = chunk.find('\0', pos);
    const std::size_t n = nul == std::string_view::npos ? chunk.size() : nul;
    while (pos < n) {
        const auto* start = chunk.data() + pos;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', n - pos));
        const std::size_t span = lf ? static_cast<std::size_t>(lf - start) : n - pos;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', span));
        if (!cr && !lf) {
            partial_.append(chunk.substr(pos, n - pos));
            break;
        }
        const std::size_t end = cr ? static_cast<std::size_t>(cr - chunk.data()) : pos + span;
        const std::string_view piece = chunk.substr(pos, end - pos);
        if (partial_.empty()) {
            visit(piece);
        } else {
            partial_.append(piece);
            visit(partial_);
            partial_.clear();
        }
        pos = end + 1;
        if (cr) {
            if (pos == chunk.size()) {
                pendingCr_ = true;
            } else if (pos < n && chunk[pos] == '\n') {
                ++pos;
            }
        }
    }
    if (nul != std::string_view::npos) {
        Finish(visit);
        ended_ = true;
    }
}

void LineReader::Finish(const Visit& visit) {
    if (ended_) return;
    if (!partial_.empty()) visit(partial_);
    partial_.clear();
}

}  // namespace velkor
