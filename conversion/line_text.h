#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte rules for multi-line text whose line break is CR LF, shared by the
// window's panes and the batch converter.
namespace velkor {

// Every lone CR and lone LF becomes CR LF; other bytes, NUL included, stay.
// When there is nothing to change, the input comes back as it is, after a
// single scan and without a copy.
std::string NormalizeLineBreaks(std::string bytes);

// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view text);

// How many CR LF pairs the text holds.
std::size_t CountBreaks(std::string_view text);

// Pieces between CR LF, less one when the last piece is empty.
std::size_t CountLines(std::string_view text);

// Adds line as the new last line: after the text when it is empty or ends
// with CR LF (line and CR LF), otherwise after a CR LF (no final break then).
void AppendLine(std::string& text, std::string_view line);

// The same rule for text kept elsewhere (a pane, a file): out receives what
// AppendLine would add; atLineStart says whether that text is empty or ends
// with CR LF, and is kept up to date.
void AppendLineTo(std::string& out, bool& atLineStart, std::string_view line);

// Whether AppendLine starts the next line without a break of its own.
bool AtLineStart(std::string_view text);

// Calls visit(line) for each of the CountLines(text) lines, without breaks.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t brk = text.find("\r\n", start);
        if (brk == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, brk - start));
        start = brk + 2;
    }
}

}  // namespace velkor
