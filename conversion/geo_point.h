#pragma once

#include <vector>

namespace velkor {

// A place on the WGS84 ellipsoid, in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// The lines of a route or track, each its points in order: a record's
// distance to it is that to the nearest of the geodesic segments between
// consecutive points of a line (a line of one point is that point).
using RouteLines = std::vector<std::vector<GeoPoint>>;

}  // namespace velkor
