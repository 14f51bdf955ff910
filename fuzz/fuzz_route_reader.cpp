// The route reader on any bytes: it refuses or gives lines of points on the
// Earth, and for the route it gives, the index keeps exactly what measuring
// every piece keeps, at places the bytes choose.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/route_corridor.h"
#include "fuzz/fuzz_check.h"
#include "input/refused_file.h"
#include "input/route_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velkor::RouteLines lines;
    try {
        lines = velkor::ReadRouteLines(bytes, "fuzz.gpx");
    } catch (const velkor::RefusedFile& refused) {
        FUZZ_CHECK(refused.message().rfind("Datei fuzz.gpx ", 0) == 0);
        return 0;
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
    velkor::DistanceLimit limit;
    FUZZ_CHECK(velkor::TryParseDistance("3", limit));
    // Places near the route's points, moved by the input's last bytes.
    std::uint32_t salt = 0;
    std::memcpy(&salt, data + size - std::min<std::size_t>(size, 4), std::min<std::size_t>(size, 4));
    for (const auto& line : lines) {
        for (const velkor::GeoPoint& p : line) {
            const double dLat = static_cast<double>(salt % 97) * 0.001 - 0.048;
            const double dLon = static_cast<double>(salt / 97 % 89) * 0.001 - 0.044;
            const velkor::GeoPoint near{std::fmax(-90.0, std::fmin(90.0, p.latitude + dLat)),
                                        p.longitude + dLon};
            FUZZ_CHECK(route.Keeps(near, limit) == route.KeepsMeasuringAll(near, limit));
            salt = salt * 1664525u + 1013904223u;
        }
    }
    return 0;
}
