#include "conversion/place_circle.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "conversion/numeric_text.h"

namespace velkor {

namespace {

bool ReadInRange(std::string_view text, const NumberRange& range, double& value) {
    double read = 0;
    if (!TryParseDecimalAsDouble(text, read) || !range.Holds(read)) return false;
    value = read;
    return true;
}

Parsed<double> ReadInRange(std::string_view text, const NumberRange& range) {
    Parsed<double> parsed;
    if (!TryParseDecimalAsDouble(text, parsed.value)) {
        parsed.reason = DecimalFailureMessage(text);
    } else if (!range.Holds(parsed.value)) {
        parsed.reason = range.Refusal();
    }
    return parsed;
}

// Whole millimetres, half a millimetre beyond counting as at them.
DistanceLimit LimitOf(double km) { return {(std::round(km * 1e6) + 0.5) / 1000}; }

}  // namespace

Parsed<DistanceLimit> ReadDistance(std::string_view kilometres) {
    const Parsed<double> km = ReadInRange(kilometres, kDistanceRange);
    if (!km) return {{}, km.reason};
    return {LimitOf(km.value), {}};
}

Parsed<double> ReadLatitude(std::string_view text) { return ReadInRange(text, kLatitudeRange); }

Parsed<double> ReadLongitude(std::string_view text) { return ReadInRange(text, kLongitudeRange); }

bool TryParseDistance(std::string_view kilometres, DistanceLimit& limit) {
    double km = 0;
    if (!ReadInRange(kilometres, kDistanceRange, km)) return false;
    limit = LimitOf(km);
    return true;
}

bool TryParseLatitude(std::string_view text, double& latitude) {
    return ReadInRange(text, kLatitudeRange, latitude);
}

bool TryParseLongitude(std::string_view text, double& longitude) {
    return ReadInRange(text, kLongitudeRange, longitude);
}

std::string DistanceFailureMessage(std::string_view text) { return ReadDistance(text).reason; }

std::string LatitudeFailureMessage(std::string_view text) { return ReadLatitude(text).reason; }

std::string LongitudeFailureMessage(std::string_view text) { return ReadLongitude(text).reason; }

std::vector<GeoPoint> CircleOutline(const GeoPoint& centre, double metres, int count) {
    std::vector<GeoPoint> outline;
    for (int i = 0; i < count; ++i) {
        GeoPoint point;
        GeographicLib::Geodesic::WGS84().Direct(centre.latitude, centre.longitude, 360.0 * i / count, metres,
                                                point.latitude, point.longitude);
        outline.push_back(point);
    }
    return outline;
}

double GeodesicDistance(const GeoPoint& from, const GeoPoint& to) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                             metres);
    return metres;
}

}  // namespace velkor

namespace velkor {

namespace {

// Room for the rounding of the bounds' arithmetic, in metres.
constexpr double kSlack = 0.01;

// No geodesic between two latitudes is shorter than the meridian between
// them, nor that than an arc of the meridian's least radius, b^2 / a. It is
// taken a hair less (1e-9 of it, 0.1 mm a degree), so that the rounding of
// its arithmetic, some 1e-16, can never put it above the true bound.
double LeastMetresPerDegreeOfLatitude() {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    const double a = earth.EquatorialRadius(), b = a * (1 - earth.Flattening());
    return b * b / a * std::acos(-1.0) / 180 * (1 - 1e-9);
}

}  // namespace

PlaceCircle::PlaceCircle(const GeoPoint& centre)
    : centre_(centre), metresPerDegree_(LeastMetresPerDegreeOfLatitude()) {
    GeographicLib::Geocentric::WGS84().Forward(centre.latitude, centre.longitude, 0, x_, y_, z_);
}

bool PlaceCircle::Keeps(const GeoPoint& point, const DistanceLimit& limit) const {
    return Measure(point, limit).has_value();
}

std::optional<double> PlaceCircle::Measure(const GeoPoint& point, const DistanceLimit& limit) const {
    const double reach = limit.keepBelowMetres + kSlack;
    // NaN, beyond the poles, is near nothing.
    if (!(std::fabs(point.latitude) <= 90)) return std::nullopt;
    if (std::fabs(point.latitude - centre_.latitude) * metresPerDegree_ > reach) return std::nullopt;
    double x, y, z;
    GeographicLib::Geocentric::WGS84().Forward(point.latitude, point.longitude, 0, x, y, z);
    if ((x - x_) * (x - x_) + (y - y_) * (y - y_) + (z - z_) * (z - z_) > reach * reach) return std::nullopt;
    const double metres = GeodesicDistance(centre_, point);
    if (!limit.Keeps(metres)) return std::nullopt;
    return metres;
}

}  // namespace velkor
