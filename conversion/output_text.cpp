#include "conversion/output_text.h"

#include "conversion/line_text.h"

namespace velkor {

void OutputText::Continue(std::string_view present) {
    if (present.empty()) return;
    // A CR LF split between two pieces is one break too.
    if (endsWithCr_ && present.front() == '\n') ++breaks_;
    breaks_ += CountBreaks(present);
    // Needs endsWithCr_ as the previous piece left it, so it comes before that flag's update:
    // "a\r" and then "\n" give one break and a line start, LineCount 1.
    atLineStart_ = present.ends_with("\r\n") || (endsWithCr_ && present == "\n");
    endsWithCr_ = present.back() == '\r';
    size_ += present.size();
}

void OutputText::AppendAfterText(std::string_view line) {
    const std::size_t before = pending_.size();
    pending_ += "\r\n";
    pending_ += line;
    atLineStart_ = line.empty();
    ++breaks_;
    size_ += pending_.size() - before;
    endsWithCr_ = pending_.back() == '\r';
}

void OutputText::AppendLines(std::string_view joined, std::size_t lineCount) {
    if (lineCount == 0) return;
    if (!atLineStart_) {
        // Rare (a text without a final break): line by line, as the rule says.
        for (std::size_t start = 0, i = 0; i < lineCount; ++i) {
            const std::size_t end = joined.find("\r\n", start);
            AppendLine(joined.substr(start, end - start));
            start = end + 2;
        }
        return;
    }
    const std::size_t before = pending_.size();
    pending_ += joined;
    breaks_ += lineCount;
    size_ += pending_.size() - before;
    endsWithCr_ = pending_.back() == '\r';
}

bool OutputText::PassLines(std::size_t joinedSize, std::size_t lineCount) {
    if (!atLineStart_) return false;
    if (lineCount == 0) return true;
    breaks_ += lineCount;
    size_ += joinedSize;
    endsWithCr_ = false;  // each line ends with CR LF
    return true;
}

std::size_t CountLines(std::string_view text) {
    OutputText counted;
    counted.Continue(text);
    return counted.LineCount();
}

}  // namespace velkor
