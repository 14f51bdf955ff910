// Garmin's GPX and CSV as written from the POI lines: names safe for POI
// Loader, cut on a character boundary, the categories and the warning distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/csv_poi_writer.h"
#include "conversion/garmin_text.h"
#include "conversion/gpx_poi_writer.h"
#include "conversion/poi_format.h"

namespace velkor {
namespace {

// Opens each GPX file that is compared whole below, so those comparisons also pin the namespaces,
// the creator and the CRLF line ends.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
    "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" version=\"1.1\" "
    "creator=\"Velkor\">\r\n";

// An entry gives its longitude before its latitude, the file the other way round. The comment
// comes in as single bytes and leaves as UTF-8 with its markup escaped: \xFC becomes \xC3\xBC. The
// second entry has neither comment nor category, and those elements have to be missing altogether,
// not written empty.
TEST(GpxPoiWriterTest, WaypointsCarryTheirCategoryAndTheWarningDistance) {
    const std::vector<PoiEntry> entries = {
        {"8.4012300", "49.0123400", "GCX0001;Trad;Regu;M\xFChle & <Teich>", "Traditional Cache"},
        {"-8.5000000", "-49.5000000", "", ""},
    };
    EXPECT_EQ(
        WritePoiFile(PoiFormat::Gpx, entries, {.alertMetres = 250}),
        kHead +
            "<wpt lat=\"49.0123400\" lon=\"8.4012300\"><name>GCX0001;Trad;Regu;M\xC3\xBChle &amp; "
            "&lt;Teich&gt;</name><extensions><gpxx:WaypointExtension><gpxx:Proximity>250</gpxx:Proximity>"
            "<gpxx:Categories><gpxx:Category>Traditional Cache</gpxx:Category></gpxx:Categories>"
            "</gpxx:WaypointExtension></extensions></wpt>\r\n"
            "<wpt lat=\"-49.5000000\" lon=\"-8.5000000\"><extensions><gpxx:WaypointExtension>"
            "<gpxx:Proximity>250</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>\r\n"
            "</gpx>\r\n");
    // Without a distance or a category there is no extension at all.
    EXPECT_EQ(WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{entries[1]}, {}),
              kHead + "<wpt lat=\"-49.5000000\" lon=\"-8.5000000\"></wpt>\r\n</gpx>\r\n");
    // No entries still make a complete document, the head and the closing tag.
    EXPECT_EQ(WritePoiFile(PoiFormat::Gpx, {}, {}), kHead + "</gpx>\r\n");
}

TEST(GpxPoiWriterTest, NamesAreSafeForPoiLoaderAndCutOnACharacterBoundary) {
    // The limit of 255 counts UTF-8 bytes, after the conversion: 254 letters and \xFC are 255
    // bytes in the comment but 256 in the file, so that name stops at 254.
    struct Case {
        std::string comment;
        std::string name, cmt;  // cmt: empty where the name is whole
    } const cases[] = {
        // 253 + a two-byte character: 255 bytes, whole.
        {std::string(253, 'a') + "\xFC", std::string(253, 'a') + "\xC3\xBC", ""},
        // 254 + the same: the cut would fall inside it, so it goes whole to <cmt>.
        {std::string(254, 'a') + "\xFC", std::string(254, 'a'), std::string(254, 'a') + "\xC3\xBC"},
        {std::string(256, 'b'), std::string(255, 'b'), std::string(256, 'b')},
        // "@" and the digits after it would be a speed limit.
        {"GC@50;Trad", "GC(at)50;Trad", ""},
        // Control characters XML forbids; a tab stays.
        {"a\x01"
         "b\tc",
         "a?b\tc", ""},
    };
    for (const Case& c : cases) {
        const std::string file =
            WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{{"1", "2", c.comment, ""}}, {});
        // Searched for between the end of the lon attribute and the closing wpt tag, so the match
        // also fails when a cmt or an extension stands where none is expected.
        const std::string expected =
            "<name>" + c.name + "</name>" + (c.cmt.empty() ? "" : "<cmt>" + c.cmt + "</cmt>");
        EXPECT_NE(file.find("\">" + expected + "</wpt>"), std::string::npos) << c.comment;
    }
    // A category is guarded the same way.
    const std::string file = WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{{"1", "2", "x", "A@1"}}, {});
    EXPECT_NE(file.find("<gpxx:Category>A(at)1</gpxx:Category>"), std::string::npos);
}

// Only the sign changes, the digits stay as they were written: "0180." becomes "-0180.", and
// "+180" becomes "-180" with its plus dropped.
TEST(GpxPoiWriterTest, TheMeridianOf180IsWrittenAsMinus180) {
    for (const char* east : {"180.0000000", "+180", "180", "0180.", "180.000000000"}) {
        const std::string file =
            WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{{east, "0", "x", ""}}, {});
        EXPECT_NE(file.find("lon=\"-" + std::string(east[0] == '+' ? east + 1 : east) + "\""),
                  std::string::npos)
            << east;
    }
    // Already negative, it must not get a second minus.
    const std::string west =
        WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{{"-180.0", "0", "x", ""}}, {});
    EXPECT_NE(west.find("lon=\"-180.0\""), std::string::npos);
    // Neighbours in value and in spelling stay as they are: 18 and 1800 share their digits with
    // 180, so neither a matching prefix nor careless handling of zeros may pass for it.
    for (const char* near : {"179.9999999", "180.0000001", "18", "1800"}) {
        const std::string file =
            WritePoiFile(PoiFormat::Gpx, std::vector<PoiEntry>{{near, "0", "x", ""}}, {});
        EXPECT_NE(file.find("lon=\"" + std::string(near) + "\""), std::string::npos) << near;
    }
}

// The last two fields both come from the comment: the first is cut at 255 bytes, the second holds
// it whole, and "@" is replaced in both. Unlike in GPX the bytes are not converted, \xFC stays one
// byte, and the category is not written.
TEST(CsvPoiWriterTest, LinesAreLonLatNameCommentWithQuotesDoubled) {
    const std::string longName(256, 'c');
    const std::vector<PoiEntry> entries = {
        {"8.4012300", "49.0123400", "GCX0001;Trad;\"Old\" M\xFChle", "Traditional Cache"},
        {"-8.5000000", "-49.5000000", "", ""},
        {"1", "2", "GC@50", ""},
        {"3", "4", longName, ""},
    };
    EXPECT_EQ(
        WritePoiFile(PoiFormat::Csv, entries, {}),
        "8.4012300,49.0123400,\"GCX0001;Trad;\"\"Old\"\" M\xFChle\",\"GCX0001;Trad;\"\"Old\"\" M\xFChle\"\r\n"
        "-8.5000000,-49.5000000,\"\",\"\"\r\n"
        "1,2,\"GC(at)50\",\"GC(at)50\"\r\n"
        "3,4,\"" +
            std::string(255, 'c') + "\",\"" + std::string(256, 'c') + "\"\r\n");
}

// In the first text the last character takes the bytes at 2 and 3, so a limit of 3 splits it and
// falls back to 2. The three-byte character after "a" starts at 1: limits of 2 and 3 both fall
// back to there, the latter across two continuation bytes.
TEST(GarminTextTest, Utf8IsCutBeforeTheCharacterTheCutFallsIn) {
    EXPECT_EQ(CutUtf8("ab\xC3\xBC", 3), "ab");
    EXPECT_EQ(CutUtf8("ab\xC3\xBC", 4), "ab\xC3\xBC");
    EXPECT_EQ(CutUtf8("a\xE2\x82\xAC", 3), "a");
    EXPECT_EQ(CutUtf8("a\xE2\x82\xAC", 2), "a");
    EXPECT_EQ(CutUtf8("", 0), "");
}

}  // namespace
}  // namespace velkor
