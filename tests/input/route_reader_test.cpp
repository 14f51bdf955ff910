// Routes and tracks of GPX files as lines.
#include <gtest/gtest.h>

#include <string>

#include "input/xml_parser.h"

#include "input/refused_file.h"
#include "input/route_reader.h"

namespace velkor {
namespace {

// Writes each line as one bracket pair with its points in order, so a split, merged or reordered
// line changes the text. Each number is to_string's six decimals cut, not rounded, to four
// characters: 2.5 gives "2.50", -3 gives "-3.0" and -179 gives "-179". Points that differ only
// beyond that look equal here, so new cases need values that differ within it.
std::string Shape(const RouteLines& lines) {
    std::string shape;
    for (const auto& line : lines) {
        shape += "[";
        for (const GeoPoint& p : line)
            shape += std::to_string(p.latitude).substr(0, 4) + "/" +
                     std::to_string(p.longitude).substr(0, 4) + " ";
        shape += "]";
    }
    return shape;
}

// Every point is followed by a space, hence the blank before each closing bracket in the expected
// shapes. An empty segment or route must leave no "[]" behind. The last case needs the declared
// encoding to be honoured, as its lone byte FC is not valid UTF-8, and it also has blanks around a
// latitude.
TEST(RouteReaderTest, RoutesAndEveryTrackSegmentAreLines) {
    const struct {
        const char* what;
        std::string gpx;
        const char* shape;
    } cases[] = {
        {"a route",
         "<gpx xmlns='http://www.topografix.com/GPX/1/1'><rte><name>r</name><rtept lat='1' lon='2'/>"
         "<rtept lat='3' lon='4'><ele>5</ele></rtept></rte></gpx>",
         "[1.00/2.00 3.00/4.00 ]"},
        {"a track's segments stay apart, routes and tracks together",
         "<gpx xmlns='http://www.topografix.com/GPX/1/0'><trk><trkseg><trkpt lat='1' lon='1'/></trkseg>"
         "<trkseg><trkpt lat='2' lon='2'/><trkpt lat='2.5' lon='2'/></trkseg></trk>"
         "<rte><rtept lat='-3' lon='-179'/></rte></gpx>",
         "[1.00/1.00 ][2.00/2.00 2.50/2.00 ][-3.0/-179 ]"},
        {"waypoints, empty segments and points elsewhere are no route",
         "<gpx><wpt lat='9' lon='9'/><trk><trkseg/></trk><extensions><rtept lat='8' lon='8'/></extensions>"
         "<rte><rtept lat='1' lon='1'/></rte><rte/></gpx>",
         "[1.00/1.00 ]"},
        {"encoded in Windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?><gpx><rte><name>M\xFChle</name>"
         "<rtept lat=' 47.5 ' lon='8'/></rte></gpx>",
         "[47.5/8.00 ]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(ReadRouteLines(c.gpx, "r.gpx")), c.shape) << c.what;
}

// The expected texts are parts of the message, with umlauts as single bytes, not UTF-8. The last
// case holds a complete point but never closes gpx, so a usable route does not excuse an
// unfinished document.
TEST(RouteReaderTest, WhatIsNoRouteIsRefusedNamingTheFile) {
    const struct {
        std::string gpx;
        const char* message;
    } cases[] = {
        {"<gpx><wpt lat='1' lon='2'/></gpx>", "Datei r.gpx enth\xE4lt keine Route und keinen Track"},
        {"<gpx><rte><rtept lat='1'/></rte></gpx>", "ein Punkt hat kein lat- oder lon-Attribut"},
        {"<gpx><rte><rtept lat='1' lon='east'/></rte></gpx>", "lon=\"east\" ist keine L\xE4nge"},
        {"<gpx><trk><trkseg><trkpt lat='-91' lon='1'/></trkseg></trk></gpx>", "lat=\"-91\" ist keine Breite"},
        {"<kml/>", "das Wurzelelement ist nicht <gpx>"},
        {"<!DOCTYPE gpx><gpx/>", "ist keine g\xFCltige GPX-Datei"},
        {"<gpx><rte><rtept lat='1' lon='2'/></rte>", "ist keine g\xFCltige GPX-Datei"},
    };
    for (const auto& c : cases) {
        try {
            ReadRouteLines(c.gpx, "r.gpx");
            // Reached only when nothing was thrown; an exception of another type leaves the loop
            // and fails the test.
            ADD_FAILURE() << c.gpx;
        } catch (const RefusedFile& refused) {
            EXPECT_NE(refused.message().find(c.message), std::string::npos) << refused.message();
            // Searching backwards from position 0 can match only there, so this asks that the
            // message starts with the file's name.
            EXPECT_EQ(refused.message().rfind("Datei r.gpx ", 0), 0u);
        }
    }
}

// Bytes in pieces of any size read as the whole; what stays unfinished
// is held only up to the readers' token limit, however the file goes on.
TEST(RouteReaderTest, PiecesOfAnySizeReadAsTheWholeUnderTheTokenLimit) {
    std::string gpx = "<?xml version='1.0' encoding='windows-1252'?><gpx><!-- M\xFChle --><trk><trkseg>";
    for (int i = 0; i < 40; ++i)
        gpx += "<trkpt lat='" + std::to_string(i) + ".5' lon='-" + std::to_string(i) + "'/>";
    gpx += "</trkseg><trkseg><trkpt lat='1' lon='2'/></trkseg></trk></gpx>";
    const std::string whole = Shape(ReadRouteLines(gpx, "r.gpx"));
    // Size 1 splits every tag, and even the encoding declaration, across calls.
    for (const std::size_t size : {1, 2, 7, 64, 1000}) {
        RouteReader reader("r.gpx");
        for (std::size_t at = 0; at < gpx.size(); at += size)
            reader.Feed(std::string_view(gpx).substr(at, size));
        // Asked before Finish: the 40 points of the loop and the one of the second segment are
        // already counted.
        EXPECT_EQ(reader.Points(), 41u);
        EXPECT_EQ(Shape(reader.Finish()), whole) << size;
    }
    // An attribute twice the limit long, fed in pieces, is refused at its line.
    RouteReader reader("r.gpx");
    reader.Feed("<gpx><rte>\n<rtept lat='1' lon='2' note='");
    const std::string piece(1 << 20, 'x');
    try {
        for (std::size_t fed = 0; fed < 2 * XmlParser::kMaxToken; fed += piece.size()) reader.Feed(piece);
        // Inside the try as well, so the refusal may come from either call.
        reader.Finish();
        ADD_FAILURE() << "accepted";
    } catch (const RefusedFile& refused) {
        EXPECT_NE(refused.message().find("Zeile 2"), std::string::npos) << refused.message();
        EXPECT_NE(refused.message().find("10000000 Bytes"), std::string::npos) << refused.message();
    }
    // A NUL is no character of XML: refused where it stands.
    try {
        using namespace std::string_literals;
        // The s suffix keeps the NUL and what follows it. As a plain literal the text would end at
        // the NUL, and be refused merely for its unclosed elements.
        ReadRouteLines("<gpx><rte><rtept lat='1' lon='2'/>\0</rte></gpx>"s, "r.gpx");
        ADD_FAILURE() << "accepted";
    } catch (const RefusedFile& refused) {
        EXPECT_NE(refused.message().find("ist keine g\xFCltige GPX-Datei"), std::string::npos);
    }
}

}  // namespace
}  // namespace velkor
