/*
 * Rewrites mixed line breaks as CR LF, and counts or cuts text by its bytes. NormalizeLineBreaks
 * counts the lone breaks first and builds a new string only if there are some. That count then
 * sizes the new string exactly.
 */
#include "conversion/line_text.h"

#include <cstring>

namespace velkor {

std::size_t CountLoneBreaks(std::string_view text) {
    // Jumping from LF to LF: every CR before an LF is lone, but one directly before it.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::size_t lone = 0;
    for (const char* p = begin; p < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        for (const char* cr = p;
             (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(stop - cr))));
             ++cr) {
            // With no LF left, lf is null, so each remaining CR counts as lone.
            if (cr + 1 != lf) ++lone;
        }
        // An LF at the very start has no byte before it to check.
        if (lf && (lf == begin || lf[-1] != '\r')) ++lone;
        p = stop + 1;
    }
    return lone;
}

std::string WithCrLfBreaks(std::string_view text, std::size_t loneBreaks) {
    std::string result;
    // Each lone break grows by one byte: a, LF, b goes from 3 to 4.
    result.reserve(text.size() + loneBreaks);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            result += "\r\n";
            // Skips the LF of an existing pair, which would otherwise add a second break.
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string NormalizeLineBreaks(std::string bytes) {
    const std::size_t lone = CountLoneBreaks(bytes);
    if (lone == 0) return bytes;  // moved out, not copied
    return WithCrLfBreaks(bytes, lone);
}

// Without a NUL, find gives npos and substr keeps the whole text.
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
