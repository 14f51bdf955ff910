#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/geo_point.h"

// Distances on the WGS84 ellipsoid, and the texts that set a place and a
// distance: read with the program's own decimal reading, so that every
// edition keeps the same caches.
namespace velkor {

// The greatest distance the distance box takes, in kilometres.
inline constexpr double kMaxDistanceKm = 5000;

// A distance in kilometres as the run compares with it: distances are
// measured to the millimetre, so that a cache at the distance is kept
// whatever the last bits of its geodesic say.
struct DistanceLimit {
    // A distance in metres is within the limit when it is below this.
    double keepBelowMetres = 0;
    bool Keeps(double metres) const { return metres < keepBelowMetres; }
};

// A decimal from 0 to kMaxDistanceKm; false otherwise.
bool TryParseDistance(std::string_view kilometres, DistanceLimit& limit);
// A latitude from -90 to 90, a longitude from -180 to 180; false otherwise.
bool TryParseLatitude(std::string_view text, double& latitude);
bool TryParseLongitude(std::string_view text, double& longitude);

// Why such a text was refused: the decimal reading's message where it is
// no decimal, otherwise the range it must lie in.
std::string DistanceFailureMessage(std::string_view text);
std::string LatitudeFailureMessage(std::string_view text);
std::string LongitudeFailureMessage(std::string_view text);

// The geodesic distance in metres (NaN for a latitude beyond the poles).
double GeodesicDistance(const GeoPoint& from, const GeoPoint& to);

// The points at this distance from the centre, at even azimuths from north
// clockwise, for showing the circle on a map.
std::vector<GeoPoint> CircleOutline(const GeoPoint& centre, double metres, int count);

// The places within a distance of a centre. Most places of a country lie
// far beyond it: those are told by bounds that can only keep too many (the
// meridian's least radius of curvature for the latitudes, the straight line
// through the Earth), and only the rest are measured exactly.
class PlaceCircle {
public:
    explicit PlaceCircle(const GeoPoint& centre);
    bool Keeps(const GeoPoint& point, const DistanceLimit& limit) const;
    // The distance in metres of a point it keeps; nothing for one it does not.
    std::optional<double> Measure(const GeoPoint& point, const DistanceLimit& limit) const;

private:
    GeoPoint centre_;
    double metresPerDegree_;  // the least a degree of latitude can be
    double x_, y_, z_;        // the centre in geocentric space
};

}  // namespace velkor
