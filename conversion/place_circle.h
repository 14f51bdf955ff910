#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/geo_point.h"
#include "conversion/parsed.h"

// Distances on the WGS84 ellipsoid, the circle around a place, and the
// texts that set a place and a distance: read with the program's own
// decimal reading, so that every edition keeps the same caches.
namespace velkor {

// What the distance (in kilometres), a latitude and a longitude may be.
inline constexpr NumberRange kDistanceRange{0, 5000, "Die Entfernung", " km"};
inline constexpr NumberRange kLatitudeRange{-90, 90, "Die Breite", ""};
inline constexpr NumberRange kLongitudeRange{-180, 180, "Die L\xE4nge", ""};

// A distance in kilometres as the run compares with it: distances are
// measured to the millimetre, so that a cache at the distance is kept
// whatever the last bits of its geodesic say.
struct DistanceLimit {
    // A distance in metres is within the limit when it is below this.
    double keepBelowMetres = 0;
    bool Keeps(double metres) const { return metres < keepBelowMetres; }
};

// A decimal in kDistanceRange, a latitude in kLatitudeRange, a longitude in
// kLongitudeRange; where it is refused, the decimal reading's message for
// a text that is no decimal, otherwise the range it must lie in.
Parsed<DistanceLimit> ReadDistance(std::string_view kilometres);
Parsed<double> ReadLatitude(std::string_view text);
Parsed<double> ReadLongitude(std::string_view text);
// The same without the message, for the readers of many places; false
// where the text is refused.
bool TryParseDistance(std::string_view kilometres, DistanceLimit& limit);
bool TryParseLatitude(std::string_view text, double& latitude);
bool TryParseLongitude(std::string_view text, double& longitude);
// Why such a text was refused.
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
