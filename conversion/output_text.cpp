#include "conversion/output_text.h"

#include "conversion/line_text.h"

namespace velkor {

void OutputText::Continue(std::string_view present) {
    if (present.empty()) return;
    // A CR LF split between two pieces is one break too.
    if (endsWithCr_ && present.front() == '\n') ++breaks_;
    breaks_ += CountBreaks(present);
    atLineStart_ = present.ends_with("\r\n") || (endsWithCr_ && present == "\n");
    endsWithCr_ = present.back() == '\r';
    size_ += present.size();
}

void OutputText::AppendLine(std::string_view line) {
    const std::size_t before = pending_.size();
    if (atLineStart_) {
        pending_ += line;
        pending_ += "\r\n";
    } else {
        pending_ += "\r\n";
        pending_ += line;
        atLineStart_ = line.empty();
    }
    ++breaks_;
    size_ += pending_.size() - before;
    endsWithCr_ = pending_.back() == '\r';
}

std::size_t CountLines(std::string_view text) {
    OutputText counted;
    counted.Continue(text);
    return counted.LineCount();
}

}  // namespace velkor
