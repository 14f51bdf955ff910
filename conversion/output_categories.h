#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velkor {

// The categories of an output's lines, kept beside the output as the
// waypoint IDs it holds are. Held by each line's text, so that an output
// edited by hand keeps the categories of the lines it still holds; a line
// it never made has none.
class OutputCategories {
public:
    // The line's category; a line already known keeps the first.
    void Note(std::string_view line, std::string_view category);
    // The category of a line, empty where none was noted.
    std::string_view Of(std::string_view line) const;
    void Clear();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> byLine_;
    std::vector<std::string> names_;  // each category once; byLine_ holds indexes into it
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> indexOf_;
};

}  // namespace velkor
