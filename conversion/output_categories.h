#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velkor {

// The categories of an output's lines, kept beside the output as the
// waypoint IDs it holds are: in the order the lines were made, so that
// equal lines of different caches keep their own, and by each line's text,
// so that an output edited by hand keeps the categories of the lines it
// still holds wherever they went. A line it never made has none. A line
// is held as a 64-bit digest of its text, not as its bytes: the output
// holds the bytes already.
class OutputCategories {
public:
    // The next line made and its category.
    void Note(std::string_view line, std::string_view category) {
        NoteNumbered(Digest(line), NumberOf(category));
    }
    // The same in two steps, for lines made elsewhere (on another worker):
    // the category's number here, once for many lines, and each line by
    // its digest (as Digest gives it) and that number.
    std::uint32_t NumberOf(std::string_view category);
    void NoteNumbered(std::uint64_t digest, std::uint32_t category) {
        inOrder_.emplace_back(digest, category);
        if (!byDigest_.empty()) byDigest_ = {};
    }
    static std::uint64_t Digest(std::string_view line);
    // The category of the output's index-th line (from 0, empty lines not
    // counted), whose text is line: the one noted for that place where it
    // still holds that line, else the first one noted for the text, else
    // empty. Not to be asked from two threads at once (a line not at its
    // place makes the lookup by text, once).
    std::string_view Of(std::size_t index, std::string_view line) const;
    void Clear();
    // How many lines were noted, and back to that many: the lines of a run
    // whose lines the output did not take.
    std::size_t Count() const { return inOrder_.size(); }
    void RollBack(std::size_t count) {
        if (count < inOrder_.size())
            inOrder_.erase(inOrder_.begin() + static_cast<std::ptrdiff_t>(count), inOrder_.end());
        byDigest_ = {};
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    // Twelve bytes: a million lines of an output hold 12 MB beside it.
    struct Made {
        std::uint32_t low, high;  // the digest of the line's text
        std::uint32_t category;
        Made(std::uint64_t digest, std::uint32_t category)
            : low(static_cast<std::uint32_t>(digest)),
              high(static_cast<std::uint32_t>(digest >> 32)),
              category(category) {}
        std::uint64_t Digest() const { return std::uint64_t{high} << 32 | low; }
    };
    // In blocks, not one array: it grows without holding itself twice, and
    // gives its memory back when emptied.
    std::deque<Made> inOrder_;
    // Each digest's first category, sorted by digest: made only where a
    // line is asked for away from its place (an edited output), and dropped
    // when the lines change.
    mutable std::vector<Made> byDigest_;
    std::vector<std::string> names_;  // each category once; the others hold indexes into it
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> indexOf_;
    std::uint32_t last_ = 0;  // the category noted last, where names_ holds it
};

}  // namespace velkor
