// The nearest N and the output's order: the bounded selection against
// sorting everything, and runs near a place and along a route.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/nearest_selection.h"
#include "conversion/route_corridor.h"
#include "conversion/status_figures.h"

namespace velkor {
namespace {

// Whatever the order lines come in and however many tie, the heap keeps
// what sorting all by (distance, input order) and taking the first N keeps,
// and writes them in the order asked for.
TEST(NearestSelectionTest, KeepsWhatSortingEverythingKeeps) {
    std::mt19937_64 random(35);
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = random() % 60;
        // Few distinct distances: ties are the rule.
        const std::int64_t spread = 1 + static_cast<std::int64_t>(random() % 8);
        std::vector<std::string> lines;
        std::vector<NearRank> ranks;
        for (std::size_t i = 0; i < count; ++i) {
            lines.push_back("line" + std::to_string(i));
            ranks.push_back({static_cast<std::int64_t>(random() % spread), random() % 3,
                             static_cast<std::int64_t>(random() % 4),
                             static_cast<std::int64_t>(random() % 5)});
        }
        const std::size_t keep = round % 10 == 0 ? NearestSelection::kAll : random() % 70;
        for (const OutputOrder order : {OutputOrder::Input, OutputOrder::Distance, OutputOrder::Route}) {
            NearestSelection selection(keep, order);
            for (std::size_t i = 0; i < count; ++i)
                selection.Add({lines[i], "type " + lines[i], "ID" + lines[i], i, ranks[i], {}});

            std::vector<std::size_t> expected(count);
            for (std::size_t i = 0; i < count; ++i) expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                return ranks[a].distanceMm < ranks[b].distanceMm;
            });
            expected.resize(std::min(keep, count));
            const auto by = [&](auto key) {
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
            };
            if (order == OutputOrder::Input) by([](std::size_t i) { return i; });
            if (order == OutputOrder::Distance)
                by([&](std::size_t i) { return std::make_tuple(ranks[i].distanceMm, i); });
            if (order == OutputOrder::Route)
                by([&](std::size_t i) {
                    return std::make_tuple(ranks[i].segment, ranks[i].alongMm, ranks[i].routeMm, i);
                });

            std::vector<std::string> taken;
            selection.TakeInOutputOrder([&](const RankedLine& line) {
                EXPECT_EQ(line.waypoint, "ID" + std::string(line.line));
                EXPECT_EQ(line.category, "type " + std::string(line.line));
                EXPECT_EQ("line" + std::to_string(line.prefix), line.line);
                taken.emplace_back(line.line);
            });
            std::vector<std::string> wanted;
            for (const std::size_t i : expected) wanted.push_back(lines[i]);
            ASSERT_EQ(taken, wanted) << "round " << round << ", keep " << keep;
            EXPECT_EQ(selection.LeftOut(), count - wanted.size());
        }
    }
}

// Chosen in parts (pieces of a file, files of a run) and then again among
// what the parts kept, handed on in input order: the same as at once.
TEST(NearestSelectionTest, ChoosingAmongTheNearestOfPartsIsChoosingAtOnce) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 100; ++round) {
        const std::size_t keep = 1 + random() % 10;
        NearestSelection whole(keep, OutputOrder::Distance), joined(keep, OutputOrder::Distance);
        std::size_t leftInParts = 0;
        for (int part = 0; part < 4; ++part) {
            NearestSelection piece(keep, OutputOrder::Distance);
            for (std::size_t i = random() % 12; i > 0; --i) {
                const std::string line = std::to_string(part) + "." + std::to_string(i);
                const NearRank rank{static_cast<std::int64_t>(random() % 4), 0, 0, 0};
                whole.Add({line, "", "", 0, rank, {}});
                piece.Add({line, "", "", 0, rank, {}});
            }
            leftInParts += piece.LeftOut();
            piece.TakeInInputOrder([&](const RankedLine& line) { joined.Add(line); });
        }
        std::vector<std::string> a, b;
        whole.TakeInOutputOrder([&](const RankedLine& line) { a.emplace_back(line.line); });
        joined.TakeInOutputOrder([&](const RankedLine& line) { b.emplace_back(line.line); });
        EXPECT_EQ(a, b);
        EXPECT_EQ(whole.LeftOut(), leftInParts + joined.LeftOut());
    }
}

TEST(NearestSelectionTest, ReadsACountFromOneToAMillion) {
    const struct {
        const char* text;
        bool valid;
        std::size_t count;
    } cases[] = {{"1", true, 1},        {"1000000", true, 1000000}, {"0040", true, 40}, {"0", false, 0},
                 {"1000001", false, 0}, {"-3", false, 0},           {"", false, 0},     {"2.5", false, 0}};
    for (const auto& c : cases) {
        std::size_t count = 0;
        EXPECT_EQ(TryParseNearest(c.text, count), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
    EXPECT_EQ(NearestFailureMessage("0"), "Die Anzahl muss zwischen 1 und 1000000 liegen");
    EXPECT_EQ(NearestFailureMessage("x"), IntegerFailureMessage("x"));
}

// A record of an export: no, name, owner, difficulty, terrain, lat, lon, type, size, waypoint.
std::string Record(const std::string& id, const char* lat, const char* lon,
                   const char* type = "Traditional Cache") {
    return "1,\"" + id + "\",o,1,1," + lat + "," + lon + ",\"" + type + "\",Micro," + id;
}

std::vector<std::string> RunIds(const std::vector<std::string>& lines, const FilterSettings& settings,
                                RunResult* out = nullptr) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    const RunResult result = ConversionRun(views, "GC_test.db", settings);
    std::vector<std::string> ids;
    for (const std::string& line : result.OutputLines) {
        const std::size_t from = line.rfind(';') + 1;
        ids.push_back(line.substr(from, line.rfind('"') - from));
    }
    if (out) *out = result;
    return ids;
}

TEST(NearestRunTest, NearAPlace) {
    // North of the place along its meridian: the nearer, the lower the latitude.
    const std::vector<std::string> lines = {
        Record("GCa", "50.03", "8"),
        Record("GCb", "50.01", "8"),
        Record("GCtype", "50.001", "8", "Multi-cache"),  // the nearest, left out by type first
        Record("GCc", "50.02", "8"),
        Record("GCd", "50.01", "8"),  // as near as GCb
        Record("GCbad", "x", "8"),    // fails, is never ranked
        Record("GCe", "50.04", "8"),
        Record("GCfar", "51", "8"),  // beyond the distance
    };
    const struct {
        const char* nearest;
        OutputOrder order;
        std::vector<std::string> ids;
    } cases[] = {
        {"", OutputOrder::Input, {"GCa", "GCb", "GCc", "GCd", "GCe"}},
        {"", OutputOrder::Distance, {"GCb", "GCd", "GCc", "GCa", "GCe"}},
        {"3", OutputOrder::Input, {"GCb", "GCc", "GCd"}},
        {"3", OutputOrder::Distance, {"GCb", "GCd", "GCc"}},
        // Of two as near, the first read.
        {"1", OutputOrder::Distance, {"GCb"}},
        {"2", OutputOrder::Input, {"GCb", "GCd"}},
        // More than there are: all of them.
        {"10", OutputOrder::Distance, {"GCb", "GCd", "GCc", "GCa", "GCe"}},
        // No route: along it, all are at its start, in input order.
        {"4", OutputOrder::Route, {"GCa", "GCb", "GCc", "GCd"}},
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.NearLatitudeText = "50";
        settings.NearLongitudeText = "8";
        settings.WithinText = "10";
        settings.KeepMulti = false;
        settings.NearestText = c.nearest;
        settings.Order = c.order;
        RunResult result;
        EXPECT_EQ(RunIds(lines, settings, &result), c.ids) << c.nearest;
        EXPECT_EQ(result.ErrorCount, 1u);
        EXPECT_EQ(result.LeftOut.distance, 1u);
        EXPECT_EQ(result.LeftOut.type, 1u);
        EXPECT_EQ(result.LeftOut.nearest, 5 - c.ids.size()) << c.nearest;
    }
}

TEST(NearestRunTest, AlongARoute) {
    // East along the 50th parallel, then north: two segments and a corner.
    const auto route = std::make_shared<RouteCorridor>(RouteLines{{{50, 8.0}, {50, 8.1}, {50.1, 8.1}}});
    const std::vector<std::string> lines = {
        Record("GCmid", "50.001", "8.05"),       // 111 m off the first segment, half way
        Record("GCnorth", "50.05", "8.1005"),    // 36 m off the second
        Record("GCearly", "50.0005", "8.02"),    // 56 m off the first, early on it
        Record("GCbefore", "49.99", "7.99"),     // beyond the start: nearest to it, 1.3 km
        Record("GCbefore2", "49.995", "7.995"),  // the same place of the route, nearer
        Record("GCafter", "50.11", "8.1"),       // beyond the end, 1.1 km
        Record("GCcorner", "49.995", "8.105"),   // nearest to the corner: the end of the first
        Record("GCaway", "50.2", "8.5"),         // beyond the distance
    };
    const struct {
        const char* nearest;
        OutputOrder order;
        std::vector<std::string> ids;
    } cases[] = {
        {"",
         OutputOrder::Route,
         {"GCbefore2", "GCbefore", "GCearly", "GCmid", "GCcorner", "GCnorth", "GCafter"}},
        {"",
         OutputOrder::Distance,
         {"GCnorth", "GCearly", "GCmid", "GCbefore2", "GCcorner", "GCafter", "GCbefore"}},
        {"3", OutputOrder::Route, {"GCearly", "GCmid", "GCnorth"}},
        {"3", OutputOrder::Input, {"GCmid", "GCnorth", "GCearly"}},
        {"2", OutputOrder::Distance, {"GCnorth", "GCearly"}},
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.Along = route;
        settings.WithinText = "3";
        settings.NearestText = c.nearest;
        settings.Order = c.order;
        RunResult result;
        EXPECT_EQ(RunIds(lines, settings, &result), c.ids) << c.nearest;
        EXPECT_EQ(result.LeftOut.distance, 1u);
        EXPECT_EQ(result.LeftOut.nearest, 7 - c.ids.size()) << c.nearest;
    }
    // With a place too, the nearest are those nearest to the place, still
    // written in the order of the route.
    FilterSettings settings;
    settings.Along = route;
    settings.WithinText = "6";
    settings.NearLatitudeText = "50.1";
    settings.NearLongitudeText = "8.1";
    settings.Order = OutputOrder::Route;
    // GCafter 1.1 km, GCnorth 5.5 km from the place; the rest beyond 6 km of it.
    settings.NearestText = "2";
    EXPECT_EQ(RunIds(lines, settings), (std::vector<std::string>{"GCnorth", "GCafter"}));
}

// The route's nearest place agrees with Keeps and with measuring every piece.
TEST(NearestRunTest, TheRoutesNearestPlaceIsWhereItsDistanceIs) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const RouteLines lines{{{48, 8}, {48.3, 8.4}, {48.31, 8.41}, {47.9, 9}}, {{47.5, 8.5}}};
    const RouteCorridor route(lines);
    DistanceLimit limit;
    ASSERT_TRUE(TryParseDistance("4", limit));
    std::size_t kept = 0;
    for (int i = 0; i < 400; ++i) {
        const GeoPoint point{47.4 + unit(random) * 1.1, 7.9 + unit(random) * 1.2};
        const std::optional<RoutePlace> place = route.Nearest(point, limit);
        ASSERT_EQ(place.has_value(), route.Keeps(point, limit)) << point.latitude << " " << point.longitude;
        if (!place) continue;
        ++kept;
        EXPECT_NEAR(place->metres, route.Distance(point), 1e-6);
        // The first line's three segments start at points 0 to 2, the lone point is point 4.
        EXPECT_TRUE(place->segment <= 2 || place->segment == 4) << place->segment;
        EXPECT_GE(place->along, 0);
    }
    EXPECT_GT(kept, 20u);
}

}  // namespace
}  // namespace velkor
