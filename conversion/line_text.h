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
// Its two steps, for text that is not a string of its own: how many lone CR
// and lone LF text holds, and a copy of text with each made CR LF.
std::size_t CountLoneBreaks(std::string_view text);
std::string WithCrLfBreaks(std::string_view text, std::size_t loneBreaks);

// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view text);

// How many CR LF pairs the text holds.
std::size_t CountBreaks(std::string_view text);

// Calls visit(line) for each line of the text (as OutputText counts them),
// without breaks.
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
