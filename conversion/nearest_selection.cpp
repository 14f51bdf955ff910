/*
 * Keeps the nearest lines of a stream. While a limit is set, the entries form a heap with the
 * farthest at the front, so a new line is first compared with that one alone. Add numbers the
 * lines as they come, and this sequence settles ties; Take sorts what is left, hands it on and
 * empties the store.
 */
#include "conversion/nearest_selection.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "conversion/numeric_text.h"

namespace velkor {

// Halves round away from zero: 12.3456 m becomes 12346. Whole numbers compare exactly, so equal
// distances are real ties.
std::int64_t Millimetres(double metres) { return std::llround(metres * 1000); }

Parsed<std::size_t> ReadNearest(std::string_view text) {
    std::int32_t read = 0;
    if (!TryParseInteger(text, read)) return {0, IntegerFailureMessage(text)};
    if (!kNearestRange.Holds(read)) return {0, kNearestRange.Refusal()};
    return {static_cast<std::size_t>(read), {}};
}

bool TryParseNearest(std::string_view text, std::size_t& count) {
    const Parsed<std::size_t> read = ReadNearest(text);
    // On a refused text the caller's count keeps its old value.
    if (read) count = read.value;
    return static_cast<bool>(read);
}

std::string NearestFailureMessage(std::string_view text) { return ReadNearest(text).reason; }

// As the heap's "less", this puts the farthest in front and, among equals, the latest.
bool NearestSelection::Nearer(const Entry& a, const Entry& b) {
    return std::tie(a.rank.distanceMm, a.sequence) < std::tie(b.rank.distanceMm, b.sequence);
}

void NearestSelection::Add(const RankedLine& line) {
    const std::uint64_t sequence = added_++;
    // Must come before the heap is used: with nothing kept there is no front entry to compare
    // with.
    if (keep_ == 0) {
        ++leftOut_;
        return;
    }
    const auto make = [&] {
        Entry entry{line.rank,   sequence,  std::string(line.line), line.line.size(), line.category.size(),
                    line.prefix, line.point};
        // Line, category and waypoint lie end to end in one string; the two stored sizes let Take
        // split them again.
        entry.text.append(line.category).append(line.waypoint);
        return entry;
    };
    if (entries_.size() < keep_) {
        entries_.push_back(make());
        if (keep_ != kAll) std::push_heap(entries_.begin(), entries_.end(), Nearer);
        return;
    }
    // Full: the new line replaces the farthest only where it is nearer; a
    // later line at the same distance never is.
    ++leftOut_;
    // With 5 and 9 held and a limit of two, another 9 is turned away, while a 7 drives out the 9.
    // One line is left out either way.
    if (!(line.rank.distanceMm < entries_.front().rank.distanceMm)) return;
    // Moves the farthest to the back, where it is overwritten before the heap is restored.
    std::pop_heap(entries_.begin(), entries_.end(), Nearer);
    entries_.back() = make();
    std::push_heap(entries_.begin(), entries_.end(), Nearer);
}

void NearestSelection::Take(const RankedSink& use, OutputOrder order) {
    const auto key = [order](const Entry& e) {
        switch (order) {
            case OutputOrder::Distance:
                return std::make_tuple(std::uint64_t{0}, std::int64_t{0}, e.rank.distanceMm, e.sequence);
            case OutputOrder::Route:
                return std::make_tuple(e.rank.segment, e.rank.alongMm, e.rank.routeMm, e.sequence);
            case OutputOrder::Input:
                break;
        }
        // The sequence ends every key, so no two are equal and the unstable sort still gives one
        // fixed order.
        return std::make_tuple(std::uint64_t{0}, std::int64_t{0}, std::int64_t{0}, e.sequence);
    };
    std::sort(entries_.begin(), entries_.end(),
              [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    for (const Entry& entry : entries_) {
        const std::string_view text = entry.text;
        // These views point into the entry and end with the clear below.
        use({text.substr(0, entry.lineSize), text.substr(entry.lineSize, entry.categorySize),
             text.substr(entry.lineSize + entry.categorySize), entry.prefix, entry.rank, entry.point});
    }
    entries_.clear();
}

}  // namespace velkor
