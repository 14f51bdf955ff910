// Each output line's point, as the run hands it beside the line, is the
// place the line writes: for exports, GPX's held lines, a cache's own
// waypoints (and a cache put at its parking place), the nearest N in their
// order, and an export's pieces merged.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/child_places.h"
#include "input/append_session.h"

namespace velkor {
namespace {

std::string Example(const std::string& name) {
    std::ifstream file(std::string(VELKOR_EXAMPLES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

// Caches GC0.. with a parking place each, a little off the cache.
std::string GpxWithParking(int caches) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/0\" "
        "xmlns:g=\"http://www.groundspeak.com/cache/1/0/1\" version=\"1.0\">\n";
    for (int i = 0; i < caches; ++i) {
        const std::string n = std::to_string(i);
        text +=
            "<wpt lat=\"48.0" + n + "7\" lon=\"-7.8" + n + "34\"><name>GC" + n +
            "</name>\n<g:cache><g:name>Cache " + n +
            "</g:name><g:type>Traditional Cache</g:type><g:container>Small</g:container></g:cache></wpt>\n"
            "<wpt lat=\"48.1" +
            n + "25\" lon=\"-7.9" + n + "5\"><name>PK" + n +
            "</name><type>Waypoint|Parking Area</type></wpt>\n";
    }
    return text + "</gpx>\n";
}

struct PointedLine {
    std::string line;
    LinePoint point;
};

double Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc()) << text;
    return value;
}

// Each line's written longitude (6 decimals) and latitude (5) against its point.
void ExpectPointsAsWritten(const std::vector<PointedLine>& lines) {
    ASSERT_FALSE(lines.empty());
    for (const PointedLine& each : lines) {
        SCOPED_TRACE(each.line);
        const std::size_t comma = each.line.find(','), second = each.line.find(',', comma + 1);
        const std::string_view line = each.line;
        EXPECT_NEAR(each.point.longitude, Number(line.substr(0, comma)), 0.51e-6);
        EXPECT_NEAR(each.point.latitude, Number(line.substr(comma + 1, second - comma - 1)), 0.51e-5);
    }
}

// One Append of bytes fed in small pieces; with places the lines are held
// there and given out at the end.
std::vector<PointedLine> Appended(std::string_view bytes, const FilterSettings& settings,
                                  const std::string& name) {
    std::vector<PointedLine> lines;
    SessionSinks sinks;
    sinks.line = [&](std::string_view line, std::string_view, LinePoint point) {
        lines.push_back({std::string(line), point});
    };
    std::optional<ChildPlaces> places;
    if (settings.AttachesChildren()) places.emplace(settings.WithChildren, settings.ParkingInstead);
    AppendSession session(name, name, settings, sinks);
    if (places) session.HoldFor(*places);
    for (std::size_t at = 0; at < bytes.size(); at += 777) session.Feed(bytes.substr(at, 777));
    session.Finish();
    if (places) places->Finish(sinks.line);
    return lines;
}

TEST(LinePointsTest, EachLinesPointIsThePlaceItWrites) {
    const std::string db = Example("GC_schwarzwald.db"), gpx = GpxWithParking(6);
    FilterSettings plain;
    FilterSettings nearest;
    nearest.NearLatitudeText = "48.0";
    nearest.NearLongitudeText = "7.85";
    nearest.WithinText = "25";
    nearest.NearestText = "3";
    nearest.Order = OutputOrder::Distance;
    FilterSettings parking;
    parking.WithChildren = 1u << static_cast<unsigned>(ChildKind::Parking);
    FilterSettings atParking;
    atParking.ParkingInstead = true;
    FilterSettings nearestGpx = nearest;
    nearestGpx.NearLongitudeText = "-7.85";
    const struct {
        const char* what;
        const std::string& bytes;
        const char* name;
        FilterSettings settings;
        std::size_t lines;
    } cases[] = {
        {"export", db, "GC_s.db", plain, 0},
        {"export, nearest 3 by distance", db, "GC_s.db", nearest, 3},
        {"GPX held lines", gpx, "x.gpx", plain, 6},
        {"GPX with its parking places", gpx, "x.gpx", parking, 12},
        {"GPX caches at their parking places", gpx, "x.gpx", atParking, 6},
        {"GPX, nearest 3 by distance", gpx, "x.gpx", nearestGpx, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PointedLine> lines = Appended(c.bytes, c.settings, c.name);
        if (c.lines != 0) {
            EXPECT_EQ(lines.size(), c.lines);
        }
        ExpectPointsAsWritten(lines);
    }
    // The parking places are the caches' points there, not the caches' own.
    const std::vector<PointedLine> moved = Appended(gpx, atParking, "x.gpx");
    ASSERT_FALSE(moved.empty());
    EXPECT_NEAR(moved[0].point.latitude, 48.1025, 1e-12);
}

// An export's pieces converted alone (as another thread or worker does),
// and those encoded as the page hands them, merged: each line keeps its point.
TEST(LinePointsTest, PiecesMergedKeepEachLinesPoint) {
    const std::string text = Example("GC_schwarzwald.db");
    FilterSettings nearest;
    nearest.NearLatitudeText = "48.0";
    nearest.NearLongitudeText = "7.85";
    nearest.WithinText = "25";
    nearest.NearestText = "3";
    nearest.Order = OutputOrder::Distance;
    // Encoded, only the chosen lines travel in the head; the other lines'
    // points go their own way (to the page's plot).
    const struct {
        FilterSettings settings;
        bool encoded;
    } cases[] = {{FilterSettings{}, false}, {nearest, false}, {nearest, true}};
    for (const auto& [settings, encoded] : cases) {
        SCOPED_TRACE(encoded ? "nearest, encoded" : settings.Ranked() ? "nearest" : "all");
        std::vector<PointedLine> lines;
        SessionSinks sinks;
        sinks.line = [&](std::string_view line, std::string_view, LinePoint point) {
            lines.push_back({std::string(line), point});
        };
        AppendSession session("GC_s.db", "GC_s.db", settings, sinks);
        ASSERT_TRUE(session.MergeFrom(std::string_view(text).substr(0, 100), false));
        std::size_t from = 0;
        for (const std::size_t nominal : {text.size() / 3, 2 * text.size() / 3, text.size()}) {
            const std::size_t to = nominal >= text.size() ? text.size() : text.find('\n', nominal) + 1;
            PieceConversion piece("GC_s.db", settings, {true, true, true, true});
            piece.Feed(std::string_view(text).substr(from, to - from));
            ExportPiece done = piece.Finish();
            EXPECT_EQ(done.points.size(), done.outputLines);
            if (encoded) {
                done = DecodePiece(EncodePieceHead(done), std::move(done.output), std::move(done.categories),
                                   std::move(done.waypoints), settings);
            }
            EXPECT_TRUE(session.MergePiece(done));
            from = to;
        }
        session.Finish();
        if (settings.Ranked()) {
            EXPECT_EQ(lines.size(), 3u);
        }
        ExpectPointsAsWritten(lines);
    }
}

}  // namespace
}  // namespace velkor
