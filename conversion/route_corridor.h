#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "conversion/geo_point.h"
#include "conversion/place_circle.h"

namespace velkor {

// Where the route passes nearest a point: the distance, the segment (the
// index of its first point among the points of all the route's lines, one
// line after another; a line of one point is a segment of its own) and how
// far along it from that point, in metres.
struct RoutePlace {
    double metres = 0;
    std::size_t segment = 0;
    double along = 0;
};

// The places within a distance of a route: built once from the route's
// lines, then asked from any number of threads at once.
//
// Each segment is measured in pieces of at most kPieceMetres, and the pieces
// are found through boxes in geocentric space around chords. A straight
// line in space is never longer than a geodesic, and a piece strays from
// its chord by no more than a circle as curved as the ellipsoid's most
// curved section would, so a record whose box test or chord distance fails
// cannot be near enough; the rest are measured exactly, with GeographicLib.
//
// What is held follows the route's points, not its length: a segment of up
// to kPieceMetres is one box; a longer one is at most kMostBoxesPerSegment
// boxes, each around a run of its pieces, whose ends are computed along the
// segment only for the pieces of a run that a record can be near.
class RouteCorridor {
public:
    // 10 km: a piece then strays at most 2 m from its chord (10 km squared
    // over 8 times the least radius of curvature, 6,335 km), so the chord
    // test leaves few records to measure exactly, while even a segment of
    // half the equator is only 2,001 pieces.
    static constexpr double kPieceMetres = 10'000;
    // Runs of 160 km stray half a kilometre from their chords at most, so
    // that the boxes alone rule out most records beyond a few kilometres. A
    // geodesic segment is at most 20,004 km long, 2,001 pieces: 126 runs.
    static constexpr std::size_t kRunPieces = 16;
    static constexpr std::size_t kMostBoxesPerSegment = 126;

    explicit RouteCorridor(RouteLines lines);
    ~RouteCorridor();
    RouteCorridor(const RouteCorridor&) = delete;
    RouteCorridor& operator=(const RouteCorridor&) = delete;

    // True only where Keeps keeps neither this point nor any within 1e-9
    // degrees of it (and so Nearest finds nothing for them): a test in
    // degrees, cheap enough for coordinates whose exact doubles are not
    // made yet. Most records of a country are far from a route.
    bool Beyond(const GeoPoint& roughly, const DistanceLimit& limit) const;
    // Whether the point's distance to the route is within the limit.
    bool Keeps(const GeoPoint& point, const DistanceLimit& limit) const;
    // Where the route passes nearest the point, where it is within the limit
    // (exactly where Keeps keeps it); of places at the same distance to the
    // millimetre, the first along the route.
    std::optional<RoutePlace> Nearest(const GeoPoint& point, const DistanceLimit& limit) const;
    // The same, measured against every piece: what the index must agree with.
    bool KeepsMeasuringAll(const GeoPoint& point, const DistanceLimit& limit) const;
    // The distance to the route in metres, measured against every piece.
    double Distance(const GeoPoint& point) const;

    // The pieces measured, and the boxes that find them.
    std::size_t PieceCount() const;
    std::size_t BoxCount() const;

    // The route's lines, as given.
    std::size_t LineCount() const;
    std::span<const GeoPoint> Line(std::size_t line) const;

private:
    friend class RouteIndexing;
    struct Index;
    RouteCorridor();
    std::unique_ptr<Index> index_;
};

// A route indexed in steps, for an edition that shows how far it is and
// can stop between them.
class RouteIndexing {
public:
    explicit RouteIndexing(RouteLines lines);
    ~RouteIndexing();
    RouteIndexing(const RouteIndexing&) = delete;
    RouteIndexing& operator=(const RouteIndexing&) = delete;

    // Indexes the segments of up to about this many more points; true once
    // all are indexed.
    bool Step(std::size_t points);
    std::uint64_t Done() const;
    std::uint64_t Total() const;
    // The route, once Step said it is done.
    std::unique_ptr<const RouteCorridor> Finish();

private:
    friend class RouteCorridor;
    std::unique_ptr<RouteCorridor> Built();
    struct Work;
    std::unique_ptr<Work> work_;
};

// The shortest geodesic distance in metres from point to the geodesic
// segment from a to b (Karney's interception in the gnomonic projection,
// for segments of some thousands of kilometres at most).
double DistanceToSegment(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b);

}  // namespace velkor
