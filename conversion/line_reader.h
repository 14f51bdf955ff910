#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "conversion/byte_scan.h"

namespace velkor {

// Splits a byte stream, fed in chunks of any size, into the lines that the
// input pane would hold after loading it: CR LF, a lone CR and a lone LF each
// end a line, a NUL ends the text, and a final break adds no empty line.
class LineReader {
public:
    using Visit = std::function<void(std::string_view line)>;

    void Feed(std::string_view chunk, const Visit& visit) {
        Feed(chunk, visit, [](const char*, const char*) -> const char* { return nullptr; });
    }
    // The same, where take(start, chunkEnd) may first take the line at
    // start itself: it returns where that line ends (the line's CR, LF or
    // NUL, before chunkEnd), or null to leave the line to visit. It is
    // offered only lines that start in this chunk, so the line's end need
    // not be found twice.
    template <typename Take>
    void Feed(std::string_view chunk, const Visit& visit, Take&& take);
    // Hands over the last line when the text did not end with a break.
    void Finish(const Visit& visit);
    // A NUL byte has been seen: nothing after it counts.
    bool Ended() const { return ended_; }

private:
    std::string partial_;
    bool pendingCr_ = false;
    bool ended_ = false;
};

template <typename Take>
void LineReader::Feed(std::string_view chunk, const Visit& visit, Take&& take) {
    if (ended_) return;
    const char* p = chunk.data();
    const char* const chunkEnd = p + chunk.size();
    if (pendingCr_ && p < chunkEnd) {
        pendingCr_ = false;
        if (*p == '\n') ++p;  // the LF of a CR LF split between chunks
    }
    // One pass over the bytes finds the breaks and a NUL, after which nothing counts.
    while (p < chunkEnd) {
        const char* brk = partial_.empty() ? take(p, chunkEnd) : nullptr;
        if (!brk) {
            brk = byte_scan::FindLineBreakOrNul(p, chunkEnd);
            if (brk == chunkEnd || *brk == '\0') {
                partial_.append(p, brk);
                if (brk == chunkEnd) return;
                Finish(visit);
                ended_ = true;
                return;
            }
            if (partial_.empty()) {
                visit(std::string_view(p, static_cast<std::size_t>(brk - p)));
            } else {
                partial_.append(p, brk);
                visit(partial_);
                partial_.clear();
            }
        } else if (*brk == '\0') {
            ended_ = true;
            return;
        }
        p = brk + 1;
        if (*brk == '\r') {
            if (p == chunkEnd) {
                pendingCr_ = true;
            } else if (*p == '\n') {
                ++p;
            }
        }
    }
}

}  // namespace velkor
