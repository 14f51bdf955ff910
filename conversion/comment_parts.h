#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

// The parts of a comment beyond the POI line's own four: each one that is on
// and has a text follows the others, after a ";" unless the comment so far
// is empty or ends with one.
struct CommentExtras {
    std::string_view difficulty, terrain;  // "D/T" where both are known
    std::string_view hint;
    bool solved = false, disabled = false;  // the marks
    bool addRatings = false, addHint = false, addMarks = false;
};

// Joins the design's parts (each that is on followed by ";", then the text)
// and the extras into comment. With a budget (>= 0), a comment longer than
// it gives up the text's end first, then the hint's, so that a long name
// never pushes out the ID and the D/T; what is still too long is cut at the
// budget. A character is a byte of the code page.
void JoinComment(std::string_view waypoint, bool addWaypoint, std::string_view type, bool addType,
                 std::string_view size, bool addSize, std::string_view text, const CommentExtras& extras,
                 std::int32_t budget, std::string& comment);

}  // namespace velkor
