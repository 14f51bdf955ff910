/*
 * Turns texts for a distance, a latitude and a longitude into checked numbers, and measures
 * geodesics on the WGS84 ellipsoid. The three readers share one range check. The message functions
 * keep nothing from a failed read: they parse the text again to tell a text that is no decimal
 * from a number out of range, so they fit only a text already refused.
 */
#include "conversion/distance_limit.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "conversion/numeric_text.h"

namespace velkor {

namespace {

// Both ends count as inside. The negated test also refuses a NaN, and value is written only on
// success.
bool ReadInRange(std::string_view text, double low, double high, double& value) {
    double read = 0;
    if (!TryParseDecimalAsDouble(text, read) || !(read >= low && read <= high)) return false;
    value = read;
    return true;
}

std::string RangeMessage(std::string_view text, std::string_view what, std::string_view range) {
    double ignored = 0;
    if (!TryParseDecimalAsDouble(text, ignored)) return DecimalFailureMessage(text);
    return std::string(what) + " muss zwischen " + std::string(range) + " liegen";
}

}  // namespace

// For 1.5 km the limit becomes 1500.0005 m: 1500.0004 m is kept, 1500.0006 m is not.
bool TryParseDistance(std::string_view kilometres, DistanceLimit& limit) {
    double km = 0;
    if (!ReadInRange(kilometres, 0, kMaxDistanceKm, km)) return false;
    // Whole millimetres, half a millimetre beyond counting as at them.
    limit.keepBelowMetres = (std::round(km * 1e6) + 0.5) / 1000;
    return true;
}

bool TryParseLatitude(std::string_view text, double& latitude) {
    return ReadInRange(text, -90, 90, latitude);
}

bool TryParseLongitude(std::string_view text, double& longitude) {
    return ReadInRange(text, -180, 180, longitude);
}

std::string DistanceFailureMessage(std::string_view text) {
    return RangeMessage(text, "Die Entfernung", "0 und 5000 km");
}

std::string LatitudeFailureMessage(std::string_view text) {
    return RangeMessage(text, "Die Breite", "-90 und 90");
}

std::string LongitudeFailureMessage(std::string_view text) {
    return RangeMessage(text, "Die L\xE4nge", "-180 und 180");
}

double GeodesicDistance(const GeoPoint& from, const GeoPoint& to) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                             metres);
    return metres;
}

}  // namespace velkor
