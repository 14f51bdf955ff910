#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_point.h"
#include "conversion/parsed.h"

// The nearest N caches, and the output in the order of their distance or of
// the route: a cache's rank is measured in whole millimetres and ties go by
// input order, so that every edition and every number of threads chooses
// the same caches and writes them in the same order.
namespace velkor {

// The order the output is written in.
enum class OutputOrder {
    Input,     // as read (the design's)
    Distance,  // nearest first
    Route,     // along the route: by where the route passes nearest, then nearest first
};

// Where a kept cache lies. All zero where nothing was measured.
struct NearRank {
    std::int64_t distanceMm = 0;  // to the place; to the route where there is no place
    std::uint64_t segment = 0;    // the route's segment nearest it, counted over its lines in order
    std::int64_t alongMm = 0;     // how far along that segment from its first point
    std::int64_t routeMm = 0;     // to the route
};

// A whole number of millimetres, as ranks are measured.
std::int64_t Millimetres(double metres);

// A cache that reached the output's last step: its line, its category (see
// LineSink), its waypoint ID (empty for none), the comment's bytes that name
// it (see ChildPlaces::Cache) and its rank.
struct RankedLine {
    std::string_view line;
    std::string_view category;
    std::string_view waypoint;
    std::size_t prefix = 0;
    NearRank rank;
    LinePoint point;
};
using RankedSink = std::function<void(const RankedLine& line)>;

// The most --nearest and the window's box take.
inline constexpr std::int32_t kMaxNearest = 1'000'000;

inline constexpr NumberRange kNearestRange{1, kMaxNearest, "Die Anzahl", ""};

// A count in kNearestRange; where it is refused, the integer reading's
// message for a text that is no integer, otherwise the range.
Parsed<std::size_t> ReadNearest(std::string_view text);
bool TryParseNearest(std::string_view text, std::size_t& count);
std::string NearestFailureMessage(std::string_view text);

// Keeps the `keep` nearest of the lines added, in order: at most that many
// lines are held at any time (a heap by distance, then input order), so
// that a country's caches need no more memory than the ones kept.
class NearestSelection {
public:
    static constexpr std::size_t kAll = SIZE_MAX;

    NearestSelection(std::size_t keep, OutputOrder order) : keep_(keep), order_(order) {}

    // The lines come in input order.
    void Add(const RankedLine& line);
    // Lines added and not kept.
    std::size_t LeftOut() const { return leftOut_; }

    // Hands the lines kept to use, in input order (to another selection, which
    // then sees them in input order too) or in the output's order, and
    // empties the selection (what was left out stays counted).
    void TakeInInputOrder(const RankedSink& use) { Take(use, OutputOrder::Input); }
    void TakeInOutputOrder(const RankedSink& use) { Take(use, order_); }

private:
    struct Entry {
        NearRank rank;
        std::uint64_t sequence;
        std::string text;  // the line, the category, then the waypoint ID
        std::size_t lineSize, categorySize;
        std::size_t prefix;
        LinePoint point;
    };
    static bool Nearer(const Entry& a, const Entry& b);
    void Take(const RankedSink& use, OutputOrder order);

    std::size_t keep_;
    OutputOrder order_;
    std::vector<Entry> entries_;  // a heap, farthest first, once keep_ are held
    std::uint64_t added_ = 0;
    std::size_t leftOut_ = 0;
};

}  // namespace velkor
