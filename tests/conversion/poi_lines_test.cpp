// The POI lines read back for the formats, and the choice of format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/output_categories.h"
#include "conversion/poi_format.h"
#include "conversion/poi_lines.h"

namespace velkor {
namespace {

TEST(PoiLinesTest, CoordinatesRoundToTheNearestHundredThousandthHalfwayAwayFromZero) {
    struct Case {
        const char* text;
        std::int32_t units;
    } const cases[] = {
        // Ties at the sixth decimal, both signs: away from zero.
        {"8.1234550", 812346},
        {"-8.1234550", -812346},
        {"0.000005", 1},
        {"-0.000005", -1},
        {"179.999995", 18000000},
        {"-179.999995", -18000000},
        // Below and above the tie, by one digit far behind it.
        {"8.12345499999999", 812345},
        {"-8.12345499999999", -812345},
        {"8.12345500000001", 812346},
        {"-0.0000049", 0},
        // The negative coordinates a truncating writer puts one unit east or north.
        {"-86.8920000", -8689200},
        {"-0.0000100", -1},
        {"-12.3456789", -1234568},
        // Shapes the program's own lines and hand edits give.
        {"48.1234500", 4812345},
        {"+5", 500000},
        {".5", 50000},
        {"7.", 700000},
        {"-0", 0},
        {"1000", 100000000},
    };
    for (const Case& c : cases) {
        std::int32_t units = 0;
        EXPECT_TRUE(HundredThousandthsOf(c.text, units)) << c.text;
        EXPECT_EQ(units, c.units) << c.text;
    }
    for (const char* refused : {"", "-", ".", "1e5", "1,5", " 1", "1 ", "0x10", "1001", "--1", "1.2.3"}) {
        std::int32_t units = 7;
        EXPECT_FALSE(HundredThousandthsOf(refused, units)) << refused;
    }
}

TEST(PoiLinesTest, LinesComeBackAsTheirPartsWithTheirCategories) {
    const std::string text =
        "8.4012300,49.0123400,\"GCX0001;Trad;Regu;Old Mill\"\r\n"
        "\r\n"
        "-8.5,-49.5,\"\"\r\n"
        "1,2,\"a \"quoted\", b\"";  // the last line without a break; quotes inside stay
    const std::vector<PoiEntry> entries = ReadPoiLines(
        text, [](std::size_t index, std::string_view) { return index == 0 ? "Traditional" : ""; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].longitudeText, "8.4012300");
    EXPECT_EQ(entries[0].latitudeText, "49.0123400");
    EXPECT_EQ(entries[0].comment, "GCX0001;Trad;Regu;Old Mill");
    EXPECT_EQ(entries[0].category, "Traditional");
    EXPECT_EQ(entries[1].comment, "");
    EXPECT_EQ(entries[1].category, "");
    EXPECT_EQ(entries[2].comment, "a \"quoted\", b");
    EXPECT_TRUE(ReadPoiLines("").empty());
}

TEST(PoiLinesTest, ALineOfAnotherShapeOrOutOfRangeIsRefusedWithItsNumber) {
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"1,2,\"a\"\r\nfree text", "Zeile 2: keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")"},
        {"1,2,a", "Zeile 1: keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")"},
        {"1,2,\"", "Zeile 1: keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")"},
        {",2,\"a\"", "Zeile 1: keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")"},
        {"1e1,2,\"a\"", "Zeile 1: keine POI-Zeile (L\xE4nge,Breite,\"Kommentar\")"},
        {"0,90.0000001,\"a\"", "Zeile 1: Die Breite muss zwischen -90 und 90 liegen"},
        {"-180.0000001,0,\"a\"", "Zeile 1: Die L\xE4nge muss zwischen -180 und 180 liegen"},
    };
    for (const Case& c : cases) {
        try {
            ReadPoiLines(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.message(), c.message) << c.text;
        }
    }
    // The range's ends themselves are positions.
    EXPECT_EQ(ReadPoiLines("180.0000000,-90.0000000,\"a\"\r\n-180,90,\"b\"").size(), 2u);
}

TEST(PoiLinesTest, AnOutputKeepsTheCategoryOfEachLineItMade) {
    OutputCategories categories;
    categories.Note("1,2,\"a\"", "Solved Mystery");
    categories.Note("3,4,\"b\"", "Multi-cache");
    categories.Note("1,2,\"a\"", "Unknown Cache");  // the same line of another cache
    // At their places, each its own.
    EXPECT_EQ(categories.Of(0, "1,2,\"a\""), "Solved Mystery");
    EXPECT_EQ(categories.Of(1, "3,4,\"b\""), "Multi-cache");
    EXPECT_EQ(categories.Of(2, "1,2,\"a\""), "Unknown Cache");
    // Moved by an edit: by the text, the first noted for it.
    EXPECT_EQ(categories.Of(0, "3,4,\"b\""), "Multi-cache");
    EXPECT_EQ(categories.Of(1, "1,2,\"a\""), "Solved Mystery");
    EXPECT_EQ(categories.Of(7, "3,4,\"b\""), "Multi-cache");
    // Typed by hand: none.
    EXPECT_EQ(categories.Of(1, "3,4,\"edited\""), "");
    // Lines the output did not take are found neither at their places nor
    // by their text; lines noted after a lookup by text are.
    categories.RollBack(1);
    EXPECT_EQ(categories.Of(1, "3,4,\"b\""), "");
    EXPECT_EQ(categories.Of(0, "1,2,\"a\""), "Solved Mystery");
    categories.Note("5,6,\"c\"", "Event Cache");
    EXPECT_EQ(categories.Of(0, "5,6,\"c\""), "Event Cache");
    EXPECT_EQ(categories.Of(3, "1,2,\"a\""), "Solved Mystery");
    categories.Clear();
    EXPECT_EQ(categories.Of(0, "1,2,\"a\""), "");
}

TEST(PoiFormatTest, NamesSuffixesAndWhatIsRefused) {
    for (const PoiFormat format : kPoiFormats) {
        EXPECT_EQ(PoiFormatNamed(PoiFormatName(format)), format);
        EXPECT_EQ(PoiFormatOfFileName("x." + std::string(PoiFormatName(format))), format);
    }
    EXPECT_EQ(PoiFormatNamed("OV2"), std::nullopt);
    EXPECT_EQ(PoiFormatOfFileName("dir.gpx/POIS.OV2"), PoiFormat::Ov2);
    for (const char* other : {"pois", "pois.txt", "gpx", "pois.gpx.bak", "-"})
        EXPECT_EQ(PoiFormatOfFileName(other), PoiFormat::Asc) << other;

    // Digits in the name (not in its folder) mislead POI Loader, for its two formats only.
    EXPECT_NE(FileNameRefusal(PoiFormat::Gpx, "Blitzer50.gpx"), "");
    EXPECT_NE(FileNameRefusal(PoiFormat::Csv, "/tmp/2024/caches 2.csv"), "");
    EXPECT_EQ(FileNameRefusal(PoiFormat::Gpx, "/tmp/2024/Caches.gpx"), "");
    EXPECT_EQ(FileNameRefusal(PoiFormat::Ov2, "Caches2.ov2"), "");
    EXPECT_EQ(FileNameRefusal(PoiFormat::Asc, "Caches2.asc"), "");
    EXPECT_EQ(FileNameRefusal(PoiFormat::Gpx, "Blitzer50.gpx")
                  .rfind("Der Dateiname 'Blitzer50' enth\xE4lt Ziffern", 0),
              0u);

    std::uint32_t metres = 0;
    EXPECT_TRUE(TryParseAlertMetres("250", metres));
    EXPECT_EQ(metres, 250u);
    EXPECT_TRUE(TryParseAlertMetres("10000", metres));
    for (const char* refused : {"0", "-5", "10001", "1.5", "", "x"})
        EXPECT_FALSE(TryParseAlertMetres(refused, metres));
    EXPECT_EQ(AlertFailureMessage("0"), "Die Warnentfernung muss zwischen 1 und 10000 m liegen");
    EXPECT_EQ(AlertFailureMessage("x"), "'x' ist kein g\xFCltiger Integerwert");
}

}  // namespace
}  // namespace velkor
