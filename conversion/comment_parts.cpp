/*
 * Builds the comment of a POI line from its parts. JoinComment settles which extras are shown and
 * joins everything at full length; only if that exceeds the budget does it join again with less of
 * the text and the hint. Follow places the separators of the extras.
 */
#include "conversion/comment_parts.h"

#include <algorithm>

namespace velkor {

namespace {

constexpr std::string_view kSolvedMark = "solved";
constexpr std::string_view kDisabledMark = "disabled";

void Follow(std::string& comment, std::string_view part) {
    if (part.empty()) return;
    if (!comment.empty() && comment.back() != ';') comment += ';';
    comment += part;
}

}  // namespace

void JoinComment(std::string_view waypoint, bool addWaypoint, std::string_view type, bool addType,
                 std::string_view size, bool addSize, std::string_view text, const CommentExtras& extras,
                 std::int32_t budget, std::string& comment) {
    std::string marks;
    if (extras.addMarks) {
        if (extras.solved) marks += kSolvedMark;
        if (extras.disabled) {
            if (!marks.empty()) marks += ',';
            marks += kDisabledMark;
        }
    }
    // A single known rating shows nothing.
    const bool ratings = extras.addRatings && !extras.difficulty.empty() && !extras.terrain.empty();
    std::string_view hint = extras.addHint ? extras.hint : std::string_view{};

    const auto join = [&](std::string_view shownText, std::string_view shownHint) {
        // Starting from empty lets the join run twice; no part may be a view into comment itself.
        comment.clear();
        if (addWaypoint) (comment += waypoint) += ';';
        if (addType) (comment += type) += ';';
        if (addSize) (comment += size) += ';';
        comment += shownText;
        if (ratings) {
            std::string both(extras.difficulty);
            (both += '/') += extras.terrain;
            Follow(comment, both);
        }
        Follow(comment, shownHint);
        Follow(comment, marks);
    };
    join(text, hint);
    if (budget < 0) return;
    const auto most = static_cast<std::size_t>(budget);
    if (comment.size() <= most) return;
    // The room the text and the hint may take; their separators stay counted.
    const std::size_t fixed = comment.size() - text.size() - hint.size();
    // Fixed parts that alone reach the budget leave no room; an unchecked subtraction would wrap
    // around to a huge size.
    const std::size_t room = most > fixed ? most - fixed : 0;
    const std::size_t textRoom = std::min(text.size(), room);
    join(text.substr(0, textRoom), hint.substr(0, std::min(hint.size(), room - textRoom)));
    // Reached when the fixed parts alone are longer than the budget.
    if (comment.size() > most) comment.resize(most);
}

}  // namespace velkor
