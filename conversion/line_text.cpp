#include "line_text.h"

#include <cstring>

namespace velkor {

std::string NormalizeLineBreaks(std::string bytes) {
    std::size_t lone = 0;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < n && bytes[i + 1] == '\n') {
                ++i;
            } else {
                ++lone;
            }
        } else if (bytes[i] == '\n') {
            ++lone;
        }
    }
    if (lone == 0) return bytes;

    std::string result;
    result.reserve(n + lone);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            result += "\r\n";
            if (i + 1 < n && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::size_t CountLines(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t pos = text.find("\r\n"); pos != std::string_view::npos; pos = text.find("\r\n", pos + 2)) {
        ++breaks;
    }
    const bool lastPieceEmpty = text.empty() || text.ends_with("\r\n");
    return breaks + 1 - (lastPieceEmpty ? 1 : 0);
}

bool AtLineStart(std::string_view text) { return text.empty() || text.ends_with("\r\n"); }

void AppendLineTo(std::string& out, bool& atLineStart, std::string_view line) {
    if (atLineStart) {
        out += line;
        out += "\r\n";
    } else {
        // The text had no final break: it gets one before the line, and
        // still has none after it.
        out += "\r\n";
        out += line;
    }
}

void AppendLine(std::string& text, std::string_view line) {
    bool atLineStart = AtLineStart(text);
    AppendLineTo(text, atLineStart, line);
}

} // namespace velkor
