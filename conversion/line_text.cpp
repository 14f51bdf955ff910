#include "conversion/line_text.h"

#include <cstring>

namespace velkor {

std::string NormalizeLineBreaks(std::string bytes) {
    // First pass: count lone CR and lone LF, jumping from break to break.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::size_t lone = 0;
    for (const char* p = begin; p < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        // Every CR before this LF is lone, but one directly before it.
        for (const char* cr = p;
             (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(stop - cr))));
             ++cr) {
            if (cr + 1 != lf) ++lone;
        }
        if (lf && (lf == begin || lf[-1] != '\r')) ++lone;
        p = stop + 1;
    }
    if (lone == 0) return bytes;

    std::string result;
    result.reserve(bytes.size() + lone);
    const std::size_t n = bytes.size();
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

std::size_t CountBreaks(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t pos = text.find("\r\n"); pos != std::string_view::npos;
         pos = text.find("\r\n", pos + 2)) {
        ++breaks;
    }
    return breaks;
}

}  // namespace velkor
