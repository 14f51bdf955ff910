#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "conversion/distance_limit.h"
#include "conversion/geo_point.h"

namespace velkor {

// The places within a distance of a route: built once from the route's
// lines, then asked from any number of threads at once.
//
// Each segment is cut into pieces of at most kPieceMetres, and each piece is
// indexed by a box in geocentric space around its chord. A straight line in
// space is never longer than a geodesic, and a piece strays from its chord
// by no more than a circle as curved as the ellipsoid's most curved section
// would, so a record whose box test or chord distance fails cannot be near
// enough; the rest are measured exactly, with GeographicLib.
class RouteCorridor {
public:
    static constexpr double kPieceMetres = 10'000;

    explicit RouteCorridor(const RouteLines& lines);
    ~RouteCorridor();
    RouteCorridor(const RouteCorridor&) = delete;
    RouteCorridor& operator=(const RouteCorridor&) = delete;

    // Whether the point's distance to the route is within the limit.
    bool Keeps(const GeoPoint& point, const DistanceLimit& limit) const;
    // The same, measured against every piece: what the index must agree with.
    bool KeepsMeasuringAll(const GeoPoint& point, const DistanceLimit& limit) const;
    // The distance to the route in metres, measured against every piece.
    double Distance(const GeoPoint& point) const;

    std::size_t PieceCount() const;

private:
    struct Index;
    std::unique_ptr<Index> index_;
};

// The shortest geodesic distance in metres from point to the geodesic
// segment from a to b (Karney's interception in the gnomonic projection,
// for segments of some thousands of kilometres at most).
double DistanceToSegment(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b);

}  // namespace velkor
