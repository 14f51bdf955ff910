// The route reader on any bytes: it refuses or gives lines of points on the
// Earth, and for the route it gives, the index keeps exactly what measuring
// every piece keeps, at places the bytes choose.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/route_corridor.h"
#include "fuzz/fuzz_check.h"
#include "input/refused_file.h"
#include "input/route_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velkor::RouteLines lines;
    std::string refusal;
    try {
        lines = velkor::ReadRouteLines(bytes, "fuzz.gpx");
    } catch (const velkor::RefusedFile& refused) {
        refusal = refused.message();
        FUZZ_CHECK(refusal.rfind("Datei fuzz.gpx ", 0) == 0);
    }
    // Read in pieces whose sizes the first byte chooses: the same answer.
    velkor::RouteLines pieced;
    std::string piecedRefusal;
    try {
        velkor::RouteReader reader("fuzz.gpx");
        const std::size_t step = 1 + (size > 0 ? data[0] % 61 : 0);
        for (std::size_t at = 0; at < size; at += step) reader.Feed(bytes.substr(at, step));
        pieced = reader.Finish();
    } catch (const velkor::RefusedFile& refused) {
        piecedRefusal = refused.message();
    }
    // Refused or read alike. (Where expat cannot yet tell the encoding, the
    // place it names may move with the pieces, as for any GPX.)
    FUZZ_CHECK(refusal.empty() == piecedRefusal.empty());
    if (!refusal.empty()) return 0;
    FUZZ_CHECK(pieced.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(pieced[i].size() == lines[i].size());
        for (std::size_t k = 0; k < lines[i].size(); ++k) {
            FUZZ_CHECK(pieced[i][k].latitude == lines[i][k].latitude &&
                       pieced[i][k].longitude == lines[i][k].longitude);
        }
    }
    FUZZ_CHECK(!lines.empty());
    std::size_t points = 0;
    for (const auto& line : lines) {
        FUZZ_CHECK(!line.empty());
        for (const velkor::GeoPoint& p : line) {
            FUZZ_CHECK(std::fabs(p.latitude) <= 90 && std::fabs(p.longitude) <= 180);
            ++points;
        }
    }
    // Long routes are the benchmark's business, not the fuzzer's.
    if (points > 200) return 0;
    const velkor::RouteCorridor route(lines);
    // However long its segments, the index follows the points.
    FUZZ_CHECK(route.BoxCount() <= points * velkor::RouteCorridor::kMostBoxesPerSegment);
    velkor::DistanceLimit limit;
    FUZZ_CHECK(velkor::TryParseDistance("3", limit));
    // Places near the route's points and the middles of its segments, moved
    // by the input's last bytes; as many as measuring every piece allows.
    std::uint32_t salt = 0;
    std::memcpy(&salt, data + size - std::min<std::size_t>(size, 4), std::min<std::size_t>(size, 4));
    std::size_t places = std::max<std::size_t>(8, 400'000 / route.PieceCount());
    const auto check = [&](const velkor::GeoPoint& p) {
        const double dLat = static_cast<double>(salt % 97) * 0.001 - 0.048;
        const double dLon = static_cast<double>(salt / 97 % 89) * 0.001 - 0.044;
        const velkor::GeoPoint near{std::fmax(-90.0, std::fmin(90.0, p.latitude + dLat)), p.longitude + dLon};
        FUZZ_CHECK(route.Keeps(near, limit) == route.KeepsMeasuringAll(near, limit));
        salt = salt * 1664525u + 1013904223u;
    };
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.size() && places > 0; ++i, --places) {
            check(line[i]);
            if (i + 1 == line.size()) continue;
            const GeographicLib::GeodesicLine segment = GeographicLib::Geodesic::WGS84().InverseLine(
                line[i].latitude, line[i].longitude, line[i + 1].latitude, line[i + 1].longitude);
            velkor::GeoPoint middle;
            segment.Position(segment.Distance() / 2, middle.latitude, middle.longitude);
            check(middle);
        }
    }
    return 0;
}
