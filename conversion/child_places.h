#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/conversion_run.h"

// A cache's own waypoints beside it (parking places, stages, reference
// points, trailheads, the final), as pocket queries' -wpts.gpx files and
// cache managers list them, and the POIs they add after their caches.
namespace velkor {

enum class ChildKind : std::uint8_t { Parking, Stage, Reference, Trailhead, Final };
inline constexpr std::size_t kChildKindCount = 5;

// The kind a waypoint's type names ("Waypoint|Parking Area", or the symbol
// "Parking Area"); none for any other waypoint.
std::optional<ChildKind> ChildKindOf(std::string_view type);
// The kind's four-letter code in a comment, as a type code is ("Park").
std::string_view ChildTypeCode(ChildKind kind);
// The kind's word in a list of them ("parking", "stages", "reference",
// "trailhead", "final") and its category ("Parking Area" ...).
std::string_view ChildKindWord(ChildKind kind);
std::string_view ChildCategory(ChildKind kind);

// One such waypoint as a reader found it; views valid during the call.
struct ChildWaypoint {
    ChildKind kind{};
    std::string_view code;    // its own name, e.g. PK37T0H
    std::string_view parent;  // its cache's code where the file names it; empty: told by the code
};

// Holds a run's lines until it ends, so that each cache's waypoints follow
// its line whichever came first: a pocket query's -wpts.gpx file sorts
// before its caches in the archive, and may follow them on a command line.
// A waypoint belongs to the cache its file names as parent, else to the cache
// whose code matches its own after their first two letters (PK37T0H,
// GC37T0H); one whose cache was not kept is left out with it.
class ChildPlaces {
public:
    // wanted: bit i for ChildKind i, the kinds added as POIs of their own;
    // parkingInstead: a cache with a parking place is put there instead.
    ChildPlaces(unsigned wanted, bool parkingInstead) : wanted_(wanted), parkingInstead_(parkingInstead) {}

    bool Wants(ChildKind kind) const {
        return (wanted_ >> static_cast<unsigned>(kind) & 1u) ||
               (parkingInstead_ && kind == ChildKind::Parking);
    }

    // A kept cache's line; prefix: the comment's bytes that name the cache
    // (its waypoint and type parts), which a waypoint of its replaces.
    void Cache(std::string_view line, std::string_view category, std::string_view code, std::size_t prefix,
               LinePoint point);
    // A waypoint of a wanted kind; coordinates: "lon,lat" as a POI line
    // writes them, point: the same place as numbers.
    void Child(const ChildWaypoint& child, std::string_view coordinates, LinePoint point, bool addWaypoint,
               bool addType);

    // What was held so far, to forget what came after it (a refused file's).
    struct Mark {
        std::size_t caches = 0, children = 0;
    };
    Mark Checkpoint() const { return {caches_.size(), children_.size()}; }
    void RollBack(const Mark& mark);

    // Every line in order: each cache, then its waypoints in the order they came.
    void Finish(const LineSink& sink);

private:
    struct HeldCache {
        std::string line, category, code;
        std::size_t prefix;
        LinePoint point;
    };
    struct HeldChild {
        ChildKind kind;
        std::string code, coordinates;
        LinePoint point;
        bool addWaypoint, addType;
        std::size_t order;
        bool used = false;
    };
    unsigned wanted_;
    bool parkingInstead_;
    std::vector<HeldCache> caches_;
    std::vector<HeldChild> children_;
    // Keys: "=" and the parent's code, or "~" and the code after its first two letters.
    std::unordered_multimap<std::string, std::size_t> byKey_;
};

}  // namespace velkor
