#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/poi_lines.h"

// POI lines made from fuzz bytes, read back as the formats read them: each
// piece between LF bytes is a POI (its first bytes choose the signs and the
// digits of the coordinates, the rest is the comment, up to a TAB after
// which comes the category), so that most inputs are lines that convert.
namespace fuzz_poi {

struct Made {
    std::string text;                     // the output's lines, CR LF between them
    std::vector<std::string> categories;  // of each line
    std::vector<velkor::PoiEntry> entries;
};

inline std::string Degrees(const unsigned char* digits, bool negative, int wholeDigits, int most) {
    std::string text = negative ? "-" : "";
    int whole = 0;
    for (int i = 0; i < wholeDigits; ++i) whole = whole * 10 + digits[i] % 10;
    text += std::to_string(whole % (most + 1)) + ".";
    for (int i = wholeDigits; i < wholeDigits + 7; ++i) text += static_cast<char>('0' + digits[i] % 10);
    return text;
}

// False where the bytes make no line at all.
inline bool Make(const unsigned char* data, std::size_t size, Made& made) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (piece.size() < 21) continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
        const std::string lon = Degrees(bytes + 1, bytes[0] & 1, 3, 180);
        const std::string lat = Degrees(bytes + 11, bytes[0] & 2, 2, 90);
        std::string_view comment = piece.substr(21), category;
        if (const std::size_t tab = comment.find('\t'); tab != std::string_view::npos) {
            category = comment.substr(tab + 1);
            comment = comment.substr(0, tab);
        }
        // A CR would end the line before its quote.
        if (comment.find('\r') != std::string_view::npos) continue;
        if (!made.text.empty()) made.text += "\r\n";
        made.text += lon + "," + lat + ",\"" + std::string(comment) + "\"";
        made.categories.emplace_back(category);
    }
    if (made.categories.empty()) return false;
    try {
        made.entries = velkor::ReadPoiLines(made.text, [&made](std::size_t index, std::string_view) {
            return std::string_view(made.categories.at(index));
        });
    } catch (const velkor::ConversionError&) {
        return false;  // a coordinate beyond its range
    }
    return true;
}

}  // namespace fuzz_poi
