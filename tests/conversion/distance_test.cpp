// Around a place and along a route: distances against GeodSolve's values,
// the millimetre rule at the limit, the antimeridian and the poles, and the
// route index against measuring every piece.
#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/place_circle.h"
#include "conversion/route_corridor.h"

namespace velkor {
namespace {

using GeographicLib::Geodesic;

// GeodSolve -i -p 9 (GeographicLib 2.1.2).
TEST(GeodesicDistanceTest, AgreesWithGeodSolve) {
    struct Case {
        GeoPoint from, to;
        double metres;
    };
    const Case cases[] = {
        {{52.52, 13.405}, {48.8566, 2.3522}, 879699.316129012},
        {{0, 179.5}, {0, -179.5}, 111319.490793274},  // across the antimeridian
        {{89.9, 0}, {89.9, 180}, 22338.795682520},    // over the north pole
        {{-90, 0}, {-89, 45}, 111693.864914200},      // from the south pole
        {{40.6, -73.8}, {51.5, -0.45}, 5558475.602822102},
        {{10, 20}, {-10.2, -159.9}, 19981121.597810656},  // nearly antipodal
    };
    for (const Case& c : cases) EXPECT_NEAR(GeodesicDistance(c.from, c.to), c.metres, 1e-6);
}

TEST(DistanceLimitTest, ReadsKilometresToTheMillimetre) {
    struct Case {
        const char* text;
        bool valid;
        double keepBelow;
    };
    const Case cases[] = {
        {"5", true, 5000.0005},
        {" 2.5 ", true, 2500.0005},
        {"0", true, 0.0005},
        {"5000", true, 5000000.0005},
        {"0.0000004", true, 0.0005},  // less than half a millimetre is none
        {"1e1", true, 10000.0005},
        {"5000.001", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"5,0", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        DistanceLimit limit;
        EXPECT_EQ(TryParseDistance(c.text, limit), c.valid) << c.text;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(limit.keepBelowMetres, c.keepBelow) << c.text;
        }
    }
    EXPECT_EQ(DistanceFailureMessage("abc"), "'abc' ist kein g\xFCltiger Gleitkommawert");
    EXPECT_EQ(DistanceFailureMessage("-1"), "Die Entfernung muss zwischen 0 und 5000 km liegen");
    EXPECT_EQ(LatitudeFailureMessage("90.5"), "Die Breite muss zwischen -90 und 90 liegen");
    EXPECT_EQ(LongitudeFailureMessage("181"), "Die L\xE4nge muss zwischen -180 und 180 liegen");
    double value = 0;
    EXPECT_TRUE(TryParseLatitude("-90", value));
    EXPECT_FALSE(TryParseLatitude("-90.0001", value));
    EXPECT_TRUE(TryParseLongitude("180", value));
    EXPECT_FALSE(TryParseLongitude("x", value));
}

// A record of an export: no, name, owner, difficulty, terrain, lat, lon, type, size, waypoint.
std::string Record(const char* id, const char* lat, const char* lon, const char* type = "Traditional Cache") {
    return std::string("1,\"") + id + "\",o,1,1," + lat + "," + lon + ",\"" + type + "\",Micro," + id;
}

std::vector<std::string> RunIds(const std::vector<std::string>& lines, const FilterSettings& settings,
                                RunResult* out = nullptr) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    const RunResult result = ConversionRun(views, "GC_test.db", settings);
    std::vector<std::string> ids;
    // The waypoint ends the comment: lon,lat,"text;type;size;waypoint".
    for (const std::string& line : result.OutputLines) {
        const std::size_t from = line.rfind(';') + 1;
        ids.push_back(line.substr(from, line.rfind('"') - from));
    }
    if (out) *out = result;
    return ids;
}

// Points GeodSolve put at these distances (GeodSolve -p 9), against a limit
// of exactly that distance: within half a millimetre beyond it is at it.
TEST(NearPlaceTest, KeepsWhatLiesWithinTheDistanceToTheMillimetre) {
    struct Case {
        const char* centreLat;
        const char* centreLon;
        const char* km;
        const char* lat;
        const char* lon;
        bool kept;
    };
    const Case cases[] = {
        {"52.52", "13.405", "5", "52.56493265829175", "13.40500000000000", true},   // exactly 5 km north
        {"52.52", "13.405", "5", "52.49551166307152", "13.46674219071082", true},   // 0.4 mm beyond
        {"52.52", "13.405", "5", "52.49551166209133", "13.46674219317913", false},  // 0.6 mm beyond
        {"52.52", "13.405", "5", "52.50461489770561", "13.33582020533078", true},   // 1 m within
        {"52.52", "13.405", "5", "52.50460873433496", "13.33579253754921", false},  // 1 m beyond
        {"0", "179.999", "2", "0.00000000000000", "-179.98303369431761", true},     // across the antimeridian
        {"0", "179.999", "2", "0.00000000000000", "-179.98303368802939", false},
        {"-90", "0", "100", "-89.10469586032752", "0.00000000000000", true},  // from the pole
        {"-90", "0", "100", "-89.10469585495569", "0.00000000000000", false},
        {"89.99", "10", "3", "89.96358300714529", "-4.61096844980557", true},  // past the pole
        {"52.52", "13.405", "0", "52.52", "13.405", true},                     // at the centre itself
    };
    for (const Case& c : cases) {
        FilterSettings settings;
        settings.NearLatitudeText = c.centreLat;
        settings.NearLongitudeText = c.centreLon;
        settings.WithinText = c.km;
        RunResult result;
        const auto ids = RunIds({Record("GC1", c.lat, c.lon)}, settings, &result);
        EXPECT_EQ(ids.size(), c.kept ? 1u : 0u) << c.lat << " " << c.lon;
        EXPECT_EQ(result.LeftOut.distance, c.kept ? 0u : 1u);
        EXPECT_EQ(result.ErrorCount, 0u);
    }
}

// The circle's quick bounds keep nothing from the exact measure: centres
// everywhere, the poles and the antimeridian among them, and points around
// the limit.
TEST(NearPlaceTest, TheQuickBoundsKeepWhatTheGeodesicKeeps) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const GeoPoint centres[] = {{90, 0},      {-90, 0},     {0, 180},      {0, -180},
                                {89.999, 45}, {48.1, 11.6}, {-33.9, 151.2}};
    std::size_t kept = 0, checked = 0;
    for (const GeoPoint& centre : centres) {
        const PlaceCircle circle(centre);
        for (const char* km : {"0.05", "5", "150", "5000"}) {
            DistanceLimit limit;
            ASSERT_TRUE(TryParseDistance(km, limit));
            for (int i = 0; i < 400; ++i) {
                GeoPoint point;
                double ignored = 0;
                Geodesic::WGS84().Direct(centre.latitude, centre.longitude, unit(random) * 360,
                                         limit.keepBelowMetres * (0.9 + unit(random) * 0.2), point.latitude,
                                         point.longitude, ignored);
                const bool keeps = circle.Keeps(point, limit);
                ASSERT_EQ(keeps, limit.Keeps(GeodesicDistance(centre, point))) << km << " " << point.latitude;
                kept += keeps;
                ++checked;
            }
        }
    }
    EXPECT_GT(kept, checked / 3);
    EXPECT_LT(kept, checked * 2 / 3);
}

TEST(NearPlaceTest, TakesItsTurnAfterTheBoxAndBeforeTheType) {
    FilterSettings settings;
    settings.NearLatitudeText = "50";
    settings.NearLongitudeText = "8";
    settings.WithinText = "10";
    settings.LatMaxText = "50.05";
    settings.KeepMulti = false;
    std::vector<std::string> lines = {
        Record("GCnear", "50.01", "8.01"),
        Record("GCboxed", "50.06", "8"),  // near, but outside the box
        Record("GCfar", "50.0", "9"),     // in the box, 71 km away
        Record("GCbad", "x", "8"),        // coordinates fail before any distance
        Record("GCmulti", "50", "8", "Multi-cache"),
        Record("GCmultifar", "51", "8", "Multi-cache"),   // outside the box, by the box
        Record("GCmultiaway", "50", "9", "Multi-cache"),  // too far, by distance
    };
    RunResult result;
    EXPECT_EQ(RunIds(lines, settings, &result), std::vector<std::string>{"GCnear"});
    EXPECT_EQ(result.ErrorCount, 1u);
    EXPECT_EQ(result.LeftOut.box, 2u);
    EXPECT_EQ(result.LeftOut.distance, 2u);
    EXPECT_EQ(result.LeftOut.type, 1u);
}

// A setting that does not read strikes, as a bound does, each record that
// reaches its step, with its message.
TEST(NearPlaceTest, ASettingThatDoesNotReadFailsTheRecordsThatReachIt) {
    struct Case {
        const char* lat;
        const char* lon;
        const char* km;
        const char* message;
    };
    const Case cases[] = {
        {"50", "8", "-2", "Die Entfernung muss zwischen 0 und 5000 km liegen"},
        {"50", "8", "zwei", "'zwei' ist kein g\xFCltiger Gleitkommawert"},
        {"91", "8", "2", "Die Breite muss zwischen -90 und 90 liegen"},
        {"50", "", "2", "'' ist kein g\xFCltiger Gleitkommawert"},
    };
    for (const Case& c : cases) {
        FilterSettings settings;
        settings.NearLatitudeText = c.lat;
        settings.NearLongitudeText = c.lon;
        settings.WithinText = c.km;
        settings.LatMaxText = "60";
        std::vector<std::string> messages;
        const std::vector<std::string> lines = {Record("GC1", "50", "8"), Record("GC2", "70", "8")};
        std::vector<std::string_view> views(lines.begin(), lines.end());
        const RunResult result =
            ConversionRun(views, "GC_test.db", settings, {},
                          [&](std::size_t, std::string_view m) { messages.emplace_back(m); });
        EXPECT_EQ(result.ErrorCount, 1u) << c.message;
        EXPECT_EQ(result.LeftOut.box, 1u);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
    }
}

GeoPoint Direct(const GeoPoint& from, double azimuth, double metres, double* arrival = nullptr) {
    GeoPoint to;
    double azi2 = 0;
    Geodesic::WGS84().Direct(from.latitude, from.longitude, azimuth, metres, to.latitude, to.longitude, azi2);
    if (arrival) *arrival = azi2;
    return to;
}

// Points put at a known distance from a segment with GeographicLib's Direct:
// square off the segment at a point of it, or beyond an end.
TEST(RouteDistanceTest, KnownDistancesFromSegments) {
    struct Case {
        const char* what;
        GeoPoint start;
        double azimuth, length;  // the segment
        double along;            // where the point is squared off (beyond the ends: from the nearer end)
        double away;             // and how far
    };
    const Case cases[] = {
        {"motorway", {50.1, 8.6}, 40, 8000, 3000, 1500},
        {"long leg", {47.0, 7.0}, 100, 900000, 450000, 20000},
        {"across the antimeridian", {-16.5, 179.8}, 80, 60000, 30000, 2500},
        {"near the north pole", {89.95, -30}, 10, 20000, 6000, 900},
        {"over the south pole", {-89.98, 0}, 180, 6000, 2200, 300},
        {"short step", {0.0, 0.0}, 45, 3, 1.5, 5},
        {"at the segment", {45, 10}, 270, 5000, 2500, 0},
    };
    for (const Case& c : cases) {
        double at = 0;
        const GeoPoint end = Direct(c.start, c.azimuth, c.length);
        const GeoPoint foot = Direct(c.start, c.azimuth, c.along, &at);
        const GeoPoint point = Direct(foot, at + 90, c.away);
        EXPECT_NEAR(DistanceToSegment(point, c.start, end), c.away, 1e-6) << c.what;
        EXPECT_NEAR(DistanceToSegment(Direct(foot, at - 90, c.away), c.start, end), c.away, 1e-6) << c.what;
        // Beyond the end, in line: the distance to the end.
        double endAzimuth = 0;
        Direct(c.start, c.azimuth, c.length, &endAzimuth);
        EXPECT_NEAR(DistanceToSegment(Direct(end, endAzimuth, 1000), c.start, end), 1000, 1e-6) << c.what;
        // The route of this segment alone, at that distance to the millimetre.
        const RouteCorridor route({{c.start, end}});
        DistanceLimit limit;
        ASSERT_TRUE(TryParseDistance(std::to_string(c.away / 1000), limit));
        EXPECT_TRUE(route.Keeps(point, limit)) << c.what;
        const GeoPoint beyond = Direct(foot, at + 90, c.away + 0.001);
        EXPECT_FALSE(route.Keeps(beyond, limit)) << c.what;
    }
    // A segment of no length is its point.
    const GeoPoint here{48, 11};
    EXPECT_NEAR(DistanceToSegment(Direct(here, 33, 777), here, here), 777, 1e-6);
}

TEST(RouteDistanceTest, TracksAndRoutesAreTheirSegmentsNotTheirGaps) {
    // Two track segments, one west and one east: the gap between them is no road.
    const RouteLines lines = {{{50, 8.0}, {50, 8.1}}, {{50, 8.9}, {50, 9.0}}, {{51, 8.5}}};
    const RouteCorridor route(lines);
    DistanceLimit limit;
    ASSERT_TRUE(TryParseDistance("2", limit));
    EXPECT_TRUE(route.Keeps({50.01, 8.05}, limit));
    EXPECT_FALSE(route.Keeps({50.0, 8.5}, limit));  // in the gap
    EXPECT_TRUE(route.Keeps({51.01, 8.5}, limit));  // near the line of one point
    EXPECT_FALSE(route.Keeps({std::nan(""), 8.5}, limit));
    EXPECT_FALSE(route.Keeps({95, 8.5}, limit));  // no place at all
}

// The exact distance to a segment against a search along it: the least of
// the distances from many points of it, refined.
double SearchedDistance(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b) {
    const GeographicLib::GeodesicLine line =
        Geodesic::WGS84().InverseLine(a.latitude, a.longitude, b.latitude, b.longitude);
    const auto at = [&](double s) {
        GeoPoint p;
        line.Position(s, p.latitude, p.longitude);
        return GeodesicDistance(point, p);
    };
    const int steps = 400;
    double best = 0;
    for (int i = 1; i <= steps; ++i) {
        if (at(line.Distance() * i / steps) < at(line.Distance() * best / steps)) best = i;
    }
    double lo = line.Distance() * std::max(0.0, best - 1) / steps,
           hi = line.Distance() * std::min<double>(steps, best + 1) / steps;
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
    }
    return at((lo + hi) / 2);
}

// Random routes (at the antimeridian and the poles too) and points around
// them: the index keeps exactly what measuring every piece keeps, and the
// measure is the searched one.
TEST(RouteCorridorTest, TheIndexKeepsWhatMeasuringEveryPieceKeeps) {
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Region {
        const char* what;
        double lat, lon;
    };
    const Region regions[] = {{"mid-latitudes", 48, 10},
                              {"antimeridian", 5, 179.9},
                              {"north pole", 89.7, 0},
                              {"south pole", -89.8, 120},
                              {"equator", 0, -60}};
    std::size_t kept = 0, checked = 0;
    for (const Region& region : regions) {
        for (int routeNumber = 0; routeNumber < 6; ++routeNumber) {
            RouteLines lines(1 + routeNumber % 2);
            for (auto& line : lines) {
                GeoPoint p{region.lat, region.lon};
                double heading = unit(random) * 360;
                const int points = 2 + static_cast<int>(unit(random) * 40);
                for (int i = 0; i < points; ++i) {
                    line.push_back(p);
                    heading += (unit(random) - 0.5) * 90;
                    // Mostly short steps, now and then a long leg.
                    p = Direct(p, heading,
                               unit(random) < 0.1 ? 30000 + unit(random) * 60000 : unit(random) * 3000);
                }
            }
            const RouteCorridor route(lines);
            const double km = 0.2 + unit(random) * 5;
            DistanceLimit limit;
            ASSERT_TRUE(TryParseDistance(std::to_string(km), limit));
            for (int i = 0; i < 300; ++i) {
                // Around a random point of the route.
                const auto& line = lines[static_cast<std::size_t>(unit(random) * lines.size())];
                const GeoPoint near = line[static_cast<std::size_t>(unit(random) * line.size())];
                const GeoPoint point = Direct(near, unit(random) * 360, unit(random) * km * 3000);
                const bool keeps = route.Keeps(point, limit);
                ASSERT_EQ(keeps, route.KeepsMeasuringAll(point, limit))
                    << region.what << " " << point.latitude << " " << point.longitude;
                // The test in degrees rules out nothing that is kept, from
                // coordinates a shade off the exact ones too.
                for (const double off : {0.0, -1e-9, 1e-9}) {
                    ASSERT_FALSE(keeps && route.Beyond({point.latitude + off, point.longitude - off}, limit))
                        << region.what << " " << point.latitude << " " << point.longitude << " " << off;
                }
                // Where the route passes nearest: kept alike, and as far as measuring every piece finds.
                const std::optional<RoutePlace> nearest = route.Nearest(point, limit);
                ASSERT_EQ(nearest.has_value(), keeps) << region.what;
                if (nearest) {
                    EXPECT_NEAR(nearest->metres, route.Distance(point), 1e-6) << region.what;
                }
                kept += keeps;
                ++checked;
            }
            // A few measures against the search.
            for (int i = 0; i < 3; ++i) {
                const auto& line = lines[0];
                const std::size_t k = static_cast<std::size_t>(unit(random) * (line.size() - 1));
                const GeoPoint point = Direct(line[k], unit(random) * 360, unit(random) * 8000);
                EXPECT_NEAR(DistanceToSegment(point, line[k], line[k + 1]),
                            SearchedDistance(point, line[k], line[k + 1]), 1e-4)
                    << region.what;
            }
        }
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(kept, checked / 5);
    EXPECT_LT(kept, checked * 4 / 5);
}

// Where latitude and longitude alone could rule a place out wrongly: a
// short segment at high latitude whose geodesic bulges north of both its
// ends (into the next latitude band), segments and lone points at the
// antimeridian with places on its other side, and a segment beside a pole.
// A place on the route, or a few metres off it, is kept or not as measuring says.
TEST(RouteCorridorTest, PlacesRightAtTheRouteAreKeptWhereDegreesWrapOrBulge) {
    const struct {
        const char* what;
        RouteLines lines;
        double along;  // where on the first segment the places are, as a share of it
    } cases[] = {
        {"bulge north of both ends", {{{84.9999, 0}, {84.9999, 0.99}}}, 0.5},
        {"bulge south of both ends", {{{-84.9999, 0}, {-84.9999, 0.99}}}, 0.5},
        {"across the antimeridian", {{{10, 179.9995}, {10.0001, -179.9995}}}, 0.5},
        {"ending at the antimeridian", {{{-20, 179.99}, {-20, 180}}}, 1},
        {"a lone point at -180", {{{0, -180}}}, 0},
        {"beside the north pole", {{{89.95, 10}, {89.95, 150}}}, 0.5},
    };
    DistanceLimit limit;
    ASSERT_TRUE(TryParseDistance("0.003", limit));  // three metres
    for (const auto& c : cases) {
        const RouteCorridor route(c.lines);
        const auto& line = c.lines[0];
        const GeoPoint& b = line.size() > 1 ? line[1] : line[0];
        const GeographicLib::GeodesicLine segment =
            Geodesic::WGS84().InverseLine(line[0].latitude, line[0].longitude, b.latitude, b.longitude);
        GeoPoint on;
        double heading = 0;
        segment.Position(c.along * segment.Distance(), on.latitude, on.longitude, heading);
        // Off the route at right angles, where the nearest point is on.
        for (const double azimuth : {heading - 90, heading + 90}) {
            for (const double metres : {0.0, 1.0, 2.9, 3.1, 10.0}) {
                GeoPoint point = Direct(on, azimuth, metres);
                // The same place by its other name at the antimeridian.
                if (std::fabs(point.longitude) > 179.9)
                    point.longitude -= std::copysign(360.0, point.longitude);
                const bool keeps = route.Keeps(point, limit);
                EXPECT_EQ(keeps, route.KeepsMeasuringAll(point, limit)) << c.what << " " << metres;
                // Within, or beyond, the three metres by more than the millimetre rule's room.
                if (metres < 2.9 || metres > 3.05) {
                    EXPECT_EQ(keeps, metres < 3) << c.what << " " << azimuth << " " << metres;
                }
            }
        }
    }
}

// Segments of thousands of kilometres, across the antimeridian, over the
// poles and from one side of the Earth to the other, with places all along
// them: the runs of pieces find what measuring every piece finds, and the
// boxes are a few per segment, not one per piece.
TEST(RouteCorridorTest, LongSegmentsKeepWhatMeasuringEveryPieceKeeps) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> unit(0, 1);
    const RouteLines routes[] = {
        {{{0, 0}, {0, 179}, {0, 0}}},                         // back and forth on the equator
        {{{10, 170}, {-20, -150}}, {{52, 13}}},               // over the antimeridian, and a lone point
        {{{60, 0}, {70, 180}, {-75, 30}}},                    // over the north pole, then south
        {{{0.5, 10}, {-0.5, -170.2}}, {{40, -3}, {41, 12}}},  // nearly antipodal, and one of 1,200 km
    };
    std::size_t kept = 0, checked = 0;
    for (const RouteLines& lines : routes) {
        const RouteCorridor route(lines);
        std::size_t segments = 0, pieces = 0;
        for (const auto& line : lines) {
            segments += std::max<std::size_t>(1, line.size() - 1);
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const double length = Geodesic::WGS84()
                                          .InverseLine(line[i].latitude, line[i].longitude,
                                                       line[i + 1].latitude, line[i + 1].longitude)
                                          .Distance();
                pieces += static_cast<std::size_t>(std::ceil(length / RouteCorridor::kPieceMetres));
            }
            if (line.size() == 1) ++pieces;
        }
        EXPECT_EQ(route.PieceCount(), pieces);
        EXPECT_LE(route.BoxCount(), segments * RouteCorridor::kMostBoxesPerSegment);
        // A few kilometres, and hundreds, where a place's nearest point of a
        // segment lies far along from its foot on a chord.
        DistanceLimit limit;
        for (int i = 0; i < 48; ++i) {
            if (i % 24 == 0) {
                const double km = i == 0 ? 1 + unit(random) * 20 : 200 + unit(random) * 1300;
                ASSERT_TRUE(TryParseDistance(std::to_string(km), limit));
            }
            // Anywhere along a random segment, up to three times the distance off.
            const auto& line = lines[static_cast<std::size_t>(unit(random) * lines.size())];
            const std::size_t k =
                line.size() == 1 ? 0 : static_cast<std::size_t>(unit(random) * (line.size() - 1));
            const GeoPoint& b = line[std::min(k + 1, line.size() - 1)];
            const GeographicLib::GeodesicLine segment =
                Geodesic::WGS84().InverseLine(line[k].latitude, line[k].longitude, b.latitude, b.longitude);
            GeoPoint on;
            segment.Position(unit(random) * segment.Distance(), on.latitude, on.longitude);
            const GeoPoint point = Direct(on, unit(random) * 360, unit(random) * limit.keepBelowMetres * 3);
            const bool keeps = route.Keeps(point, limit);
            ASSERT_EQ(keeps, route.KeepsMeasuringAll(point, limit))
                << point.latitude << " " << point.longitude;
            kept += keeps;
            ++checked;
        }
    }
    EXPECT_GT(kept, checked / 5);
    EXPECT_LT(kept, checked * 4 / 5);
}

// Far off a long segment, a place's foot on the chord of a run lies short
// of its nearest point, and that point's piece must still be measured: the
// end of the piece before it is a few centimetres too far.
TEST(RouteCorridorTest, APlaceFarOffALongSegmentIsMeasuredAtItsNearestPiece) {
    const GeoPoint a{0, 0}, b{0, 30};
    const RouteCorridor route({{a, b}});
    const GeographicLib::GeodesicLine segment = Geodesic::WGS84().InverseLine(0, 0, 0, 30);
    const double piece = segment.Distance() / static_cast<double>(route.PieceCount());
    for (const std::size_t k : {std::size_t{92}, std::size_t{83}}) {  // late and early in a run of 16
        GeoPoint nearest;
        segment.Position(static_cast<double>(k) * piece + 300, nearest.latitude, nearest.longitude);
        DistanceLimit limit;
        ASSERT_TRUE(TryParseDistance("800", limit));
        const GeoPoint in = Direct(nearest, 0, 799'999.99), out = Direct(nearest, 0, 800'000.01);
        EXPECT_TRUE(route.KeepsMeasuringAll(in, limit));
        EXPECT_TRUE(route.Keeps(in, limit)) << k;
        EXPECT_FALSE(route.Keeps(out, limit)) << k;
    }
}

// 2,000 points back and forth between longitudes 0 and 179 on the equator
// are four million pieces of 10 km: the index holds a few boxes per segment,
// built in steps as an edition shows them, and the lines as given.
TEST(RouteCorridorTest, TheIndexFollowsThePointsNotTheLength) {
    RouteLines lines(1);
    for (int i = 0; i < 2000; ++i) lines[0].push_back({0, i % 2 == 0 ? 0.0 : 179.0});
    lines.push_back({{48, 8}});
    RouteIndexing indexing(lines);
    EXPECT_EQ(indexing.Total(), 2001u);
    std::uint64_t before = 0;
    int steps = 0;
    while (!indexing.Step(300)) {
        EXPECT_GT(indexing.Done(), before);
        before = indexing.Done();
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    const std::unique_ptr<const RouteCorridor> route = indexing.Finish();
    EXPECT_GT(route->PieceCount(), 1999u * 1900);
    EXPECT_LE(route->BoxCount(), 1999 * RouteCorridor::kMostBoxesPerSegment + 1);
    ASSERT_EQ(route->LineCount(), 2u);
    EXPECT_EQ(route->Line(0).size(), 2000u);
    EXPECT_EQ(route->Line(0)[1].longitude, 179);
    EXPECT_EQ(route->Line(1)[0].latitude, 48);
    DistanceLimit limit;
    ASSERT_TRUE(TryParseDistance("5", limit));
    EXPECT_TRUE(route->Keeps({0.04, 90.123}, limit));
    EXPECT_FALSE(route->Keeps({0.05, 90.123}, limit));
    EXPECT_FALSE(route->Keeps({0.01, -90}, limit));
    EXPECT_TRUE(route->Keeps({48.01, 8}, limit));
}

// A track of short segments shares boxes between neighbouring segments,
// never across a line's end; indexed in steps that cut the chains anywhere
// or in one go, it keeps what measuring every piece keeps.
TEST(RouteCorridorTest, ShortSegmentsSharingBoxesKeepWhatMeasuringEveryPieceKeeps) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> unit(0, 1);
    RouteLines lines(3);
    GeoPoint p{51, 7};
    double heading = 30;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (int i = 0; i < 70 + 40 * static_cast<int>(line); ++i) {
            lines[line].push_back(p);
            heading += (unit(random) - 0.5) * 120;
            p = Direct(p, heading, 20 + unit(random) * 400);
        }
        // The next line starts a little away, as a track's next segment does.
        p = Direct(p, heading + 90, 1500);
    }
    const RouteCorridor whole(lines);
    RouteIndexing indexing(lines);
    while (!indexing.Step(7)) {
    }
    const std::unique_ptr<const RouteCorridor> stepped = indexing.Finish();
    EXPECT_LT(whole.BoxCount(), whole.PieceCount() / 8);
    EXPECT_EQ(stepped->PieceCount(), whole.PieceCount());
    DistanceLimit limit;
    ASSERT_TRUE(TryParseDistance("0.3", limit));
    std::size_t kept = 0;
    // Between the lines, where no segment runs: measured as far.
    for (std::size_t line = 0; line + 1 < lines.size(); ++line) {
        const GeoPoint& end = lines[line].back();
        const GeoPoint& start = lines[line + 1].front();
        const GeoPoint gap{(end.latitude + start.latitude) / 2, (end.longitude + start.longitude) / 2};
        EXPECT_EQ(whole.Keeps(gap, limit), whole.KeepsMeasuringAll(gap, limit));
        EXPECT_EQ(stepped->Keeps(gap, limit), whole.KeepsMeasuringAll(gap, limit));
    }
    for (int i = 0; i < 200; ++i) {
        const auto& line = lines[static_cast<std::size_t>(unit(random) * lines.size())];
        const GeoPoint point = Direct(line[static_cast<std::size_t>(unit(random) * line.size())],
                                      unit(random) * 360, unit(random) * 1000);
        const bool keeps = whole.KeepsMeasuringAll(point, limit);
        ASSERT_EQ(whole.Keeps(point, limit), keeps) << point.latitude << " " << point.longitude;
        ASSERT_EQ(stepped->Keeps(point, limit), keeps) << point.latitude << " " << point.longitude;
        ASSERT_EQ(whole.Nearest(point, limit).has_value(), keeps);
        kept += keeps;
    }
    EXPECT_GT(kept, 40u);
    EXPECT_LT(kept, 160u);
}

TEST(RouteCorridorTest, ARunKeepsTheRecordsAlongTheRoute) {
    FilterSettings settings;
    settings.Along = std::make_shared<RouteCorridor>(RouteLines{{{50, 8.0}, {50, 9.0}}});
    settings.WithinText = "1";
    const std::vector<std::string> lines = {Record("GCon", "50.005", "8.5"), Record("GCoff", "50.02", "8.5"),
                                            Record("GCend", "50", "9.01")};
    RunResult result;
    EXPECT_EQ(RunIds(lines, settings, &result), (std::vector<std::string>{"GCon", "GCend"}));
    EXPECT_EQ(result.LeftOut.distance, 1u);
    // With a place too, both must hold.
    settings.NearLatitudeText = "50";
    settings.NearLongitudeText = "9";
    settings.WithinText = "40";
    const std::vector<std::string> more = {Record("GCwest", "50", "8.1"), Record("GCeast", "50", "8.9")};
    EXPECT_EQ(RunIds(more, settings), std::vector<std::string>{"GCeast"});
}

}  // namespace
}  // namespace velkor
