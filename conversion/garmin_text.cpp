#include "conversion/garmin_text.h"

namespace velkor {

std::string WithoutSpeedMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '@') {
            out += "(at)";
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view CutUtf8(std::string_view utf8, std::size_t most) {
    if (utf8.size() <= most) return utf8;
    std::size_t end = most;
    // Back to the first byte of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

}  // namespace velkor
