/*
 * Checks the GPI files written from lists of POIs, mostly by reading them back with ReadGpiFile,
 * so that its strict layout checks run along with the expectations. PoiFixture collects the
 * entries, WriteGpi turns them and the options into bytes, and the parsed structs are compared
 * with the input. Input that must be refused is checked by the message of the exception. The last
 * test compares bytes instead, one file in full and one by its hash, and so notices even changes
 * the reader would accept.
 */
#include "conversion/gpi_writer.h"
#include "conversion/poi_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "conversion/category_icons.h"
#include "conversion/conversion_error.h"
#include "conversion/semicircles.h"
#include "tests/conversion/gpi_file_reader.h"
#include "tests/conversion/poi_fixture.h"

namespace velkor {
namespace {

using test::GpiFile;
using test::PoiFixture;
using test::ReadGpiFile;

// Converts with the same TextToSemicircles the conversion code offers, so comparisons against it
// show that a coordinate reached its POI, not that the formula is right; the pinned bytes at the
// end cover that for one point. The limit is 90 for latitudes and 180 for longitudes.
std::int32_t Semicircles(std::string_view text, int limit) {
    std::int32_t units = 0;
    EXPECT_TRUE(TextToSemicircles(text, limit, units)) << text;
    return units;
}

GpiOptions Options(std::uint32_t alert = 0) {
    return {"Traditional Cache", &IconForCategory("Traditional Cache").image, alert};
}

// Every POI once, where it was, in an area that holds it, and the areas
// small and in input order within.
void ExpectHoldsEveryPoi(const GpiFile& file, const std::vector<PoiEntry>& pois) {
    // POIs are recognised by name, so the comments in the input must be distinct and short enough
    // not to be cut. A name that was never put in makes byName.at throw.
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < pois.size(); ++i) byName[std::string(pois[i].comment)] = i;
    std::vector<int> seen(pois.size(), 0);
    for (const test::GpiArea& area : file.areas) {
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_FALSE(area.pois.empty());
        EXPECT_LE(area.pois.size(), kGpiPoisPerArea);
        // Each bound starts at the opposite extreme, so the first POI sets all four.
        std::int32_t north = INT32_MIN, south = INT32_MAX, east = INT32_MIN, west = INT32_MAX;
        std::size_t previous = 0;
        for (const test::GpiPoi& poi : area.pois) {
            const std::size_t i = byName.at(poi.name);
            // The first POI has no predecessor, and comparing its index with the initial 0 would
            // fail for input 0.
            if (&poi != &area.pois.front()) {
                EXPECT_GT(i, previous) << "input order within an area";
            }
            previous = i;
            ++seen[i];
            EXPECT_EQ(poi.latitude, Semicircles(pois[i].latitudeText, 90)) << poi.name;
            EXPECT_EQ(poi.longitude, Semicircles(pois[i].longitudeText, 180)) << poi.name;
            north = std::max(north, poi.latitude);
            south = std::min(south, poi.latitude);
            east = std::max(east, poi.longitude);
            west = std::min(west, poi.longitude);
        }
        // The area's rectangle is its POIs' own, no larger.
        EXPECT_EQ(area.north, north);
        EXPECT_EQ(area.south, south);
        EXPECT_EQ(area.east, east);
        EXPECT_EQ(area.west, west);
    }
    // Counting tells a lost POI (0) from one written into two areas (2).
    for (std::size_t i = 0; i < pois.size(); ++i) EXPECT_EQ(seen[i], 1) << pois[i].comment;
}

TEST(GpiWriterTest, EveryCountOfPoisReadsBackWhole) {
    // No POI at all, one, and the counts on both sides of a full area, 128 and 129, where the
    // first split becomes necessary.
    for (int n : {0, 1, 20, 21, 128, 129, 10000}) {
        SCOPED_TRACE(n);
        PoiFixture pois;
        pois.AddSpread(n);
        const GpiFile file = ReadGpiFile(WriteGpi(pois.Entries(), Options(250)));
        EXPECT_EQ(file.codePage, 1252);
        EXPECT_EQ(file.category, "Traditional Cache");
        EXPECT_EQ(file.PoiCount(), static_cast<std::size_t>(n));
        // Areas split at medians: as few as halving gives.
        std::size_t most = 1;
        while (most * kGpiPoisPerArea < static_cast<std::size_t>(n)) most *= 2;
        EXPECT_LE(file.areas.size(), n == 0 ? 0 : most);
        ExpectHoldsEveryPoi(file, pois.Entries());
        for (const test::GpiArea& area : file.areas) {
            EXPECT_TRUE(area.alertFlag);
            for (const test::GpiPoi& poi : area.pois) {
                EXPECT_EQ(poi.alertMetres, 250);
                EXPECT_TRUE(poi.alertFlag);
                EXPECT_EQ(poi.iconReference, 0);
            }
        }
    }
}

// Many caches at one place (a hotel of them) still make areas of at most 128.
TEST(GpiWriterTest, PoisAtOnePlaceAreCutByCount) {
    PoiFixture pois;
    for (int i = 0; i < 300; ++i) pois.Add("8.5000000", "49.5000000", "Same " + std::to_string(i));
    const GpiFile file = ReadGpiFile(WriteGpi(pois.Entries(), Options()));
    EXPECT_EQ(file.areas.size(), 4u);
    ExpectHoldsEveryPoi(file, pois.Entries());
}

TEST(GpiWriterTest, NamesAreTheCommentCutAt255Bytes) {
    const std::string long255(255, 'a');
    // \xE4 is a single byte here, so this comment has 256 bytes and its name loses exactly the
    // last one.
    const std::string long256 = std::string(255, 'b') + "\xE4";
    const struct {
        std::string comment, name, kept;  // kept: the whole comment beside a cut name
    } cases[] = {
        {"GC12AB;Trad;@30 km/h Tankstelle", "GC12AB;Trad;@30 km/h Tankstelle", ""},
        {"0815 4711", "0815 4711", ""},
        {"", "", ""},
        {"M\xFChle \"Zum Rad\", am Bach", "M\xFChle \"Zum Rad\", am Bach", ""},
        {long255, long255, ""},
        {long256, long256.substr(0, 255), long256},
    };
    // All cases share one place and fit in one area, which keeps input order; that is why the POI
    // at i can be compared with case i below.
    PoiFixture pois;
    for (const auto& c : cases) pois.Add("8.0000000", "49.0000000", c.comment);
    const GpiFile file = ReadGpiFile(WriteGpi(pois.Entries(), Options()));
    ASSERT_EQ(file.areas.size(), 1u);
    ASSERT_EQ(file.areas[0].pois.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(file.areas[0].pois[i].name, cases[i].name);
        EXPECT_EQ(file.areas[0].pois[i].comment, cases[i].kept);
    }
}

// Neither shows up as a zero left in the file by accident: the reader sets alertMetres and
// iconReference only when it meets their records, so the defaults seen here mean there are none.
TEST(GpiWriterTest, WithoutAlertOrIconThereIsNeither) {
    PoiFixture pois;
    pois.AddSpread(3);
    const GpiFile file = ReadGpiFile(WriteGpi(pois.Entries(), {"Geocaches", nullptr, 0}));
    EXPECT_FALSE(file.icon);
    // Using at makes a file without areas throw here, before areas[0] is used below.
    for (const test::GpiPoi& poi : file.areas.at(0).pois) {
        EXPECT_EQ(poi.alertMetres, 0);
        EXPECT_FALSE(poi.alertFlag);
        EXPECT_FALSE(poi.iconReference);
    }
    EXPECT_FALSE(file.areas[0].alertFlag);
}

TEST(GpiWriterTest, TheIconIsTheDrawingWithMagentaTransparent) {
    const IndexedImage& drawn = IconForCategory("Multi-cache").image;
    PoiFixture pois;
    pois.AddSpread(1);
    const GpiFile file = ReadGpiFile(WriteGpi(pois.Entries(), {"Multi-cache", &drawn, 0}));
    ASSERT_TRUE(file.icon);
    EXPECT_EQ(file.icon->width, 22);
    EXPECT_EQ(file.icon->height, 22);
    EXPECT_EQ(file.icon->bitsPerPixel, 8);
    // Rows of 22 pixels are padded to the next multiple of four; the reader drops the two extra
    // bytes, so its pixels compare directly with the drawing's.
    EXPECT_EQ(file.icon->rowBytes, 24);
    EXPECT_EQ(file.icon->transparent, 0xFF00FFu);
    ASSERT_EQ(file.icon->palette.size(), 256u);
    // Rows from the top: the corner is transparent, the middle the type's colour.
    EXPECT_EQ(file.icon->pixels, std::vector<std::uint8_t>(drawn.pixels.begin(), drawn.pixels.end()));
    EXPECT_EQ(file.icon->palette[file.icon->pixels[0]], 0xFF00FFu);
    // Row 11, fourth pixel from the left, index 245. Comparing its colour through both palettes
    // also checks the order of red, green and blue, which magenta, with equal red and blue, would
    // not show.
    const Rgb fill = drawn.palette[drawn.pixels[11 * 22 + 3]];
    EXPECT_EQ(file.icon->palette[file.icon->pixels[11 * 22 + 3]],
              (std::uint32_t{fill.red} << 16) | (std::uint32_t{fill.green} << 8) | fill.blue);
}

// The same POIs give the same bytes; other POIs another date, so that a
// device tells the files of a set apart.
TEST(GpiWriterTest, TheBytesDependOnTheContentAlone) {
    PoiFixture a, b;
    a.AddSpread(50);
    b.AddSpread(51);
    const std::string first = WriteGpi(a.Entries(), Options(100));
    // Writing the same input again must not bring in a clock or any other changing state.
    EXPECT_EQ(WriteGpi(a.Entries(), Options(100)), first);
    EXPECT_NE(ReadGpiFile(first).date, ReadGpiFile(WriteGpi(b.Entries(), Options(100))).date);
    // The options count as content too: the same POIs under another category and without an icon
    // get another date.
    EXPECT_NE(ReadGpiFile(first).date, ReadGpiFile(WriteGpi(a.Entries(), {"Other", nullptr, 100})).date);
}

// Coordinates just past the limit, far past it, and in exponent form; the message quotes the text
// as it was given. The last case has a valid place and fails by its alert alone, one metre above
// 32767.
TEST(GpiWriterTest, WhatNoGpiHoldsIsRefused) {
    const struct {
        const char* longitude;
        const char* latitude;
        std::uint32_t alert;
        const char* message;
    } cases[] = {
        {"8.0000000", "90.0000001", 0,
         "Die Breite '90.0000001' liegt f\xFCr eine GPI-Datei nicht zwischen -90 und 90"},
        {"-180.5000000", "0.0000000", 0,
         "Die L\xE4nge '-180.5000000' liegt f\xFCr eine GPI-Datei nicht zwischen -180 und 180"},
        {"1E18", "0.0000000", 0,
         "Die L\xE4nge '1E18' liegt f\xFCr eine GPI-Datei nicht zwischen -180 und 180"},
        {"8.0000000", "49.0000000", 32768,
         "Eine GPI-Datei warnt h\xF6"
         "chstens 32767 m vor einem Punkt"},
    };
    for (const auto& c : cases) {
        PoiFixture pois;
        // Five good POIs come first, so a single bad one must refuse the whole file and not just
        // be left out.
        pois.AddSpread(5);
        pois.Add(c.longitude, c.latitude, "bad");
        try {
            WriteGpi(pois.Entries(), Options(c.alert));
            ADD_FAILURE() << c.message;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace velkor

namespace velkor {
namespace {

// Two lower-case digits a byte, the high half first. The cast matters: where char is signed, a
// byte from 0x80 up would give a negative index.
std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// 64-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64 by
// design. The cast gives the same hash whether char is signed or not.
std::uint64_t Fnv(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037u;
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return h;
}

// The same bytes on every platform (the cross builds run this too): a file
// pinned whole, and a larger one by its hash.
TEST(GpiWriterTest, TheBytesAreTheSameOnEveryPlatform) {
    test::PoiFixture one;
    // The latitude can be checked by hand: 33.5 * 2^31 / 180 rounds to 399670568, 0x17D27D28, seen
    // below as 287dd217. It appears three times, as the area's north and south and as the POI's
    // own, since one POI makes a rectangle without extent. The alert of 300 m appears as 2c01.
    one.Add("-86.8920000", "33.5000000", "GC1;Trad;A");
    EXPECT_EQ(
        Hex(WriteGpi(one.Entries(), {"Geocaches", nullptr, 300})),
        "000000001900000047524d5245433030af0e84380000090047656f636163686573010000000c000000504f4900000030"
        "30e40400000900080071000000710000000d000000454e090047656f636163686573080008005400000017000000287d"
        "d2174ccb35c2287dd2174ccb35c20000000001000102000800310000001d000000287dd2174ccb35c20100010e000000"
        "454e0a004743313b547261643b41030000000c0000002c0100000001100001010410ffff000000000000");
    // A mismatch here shows only two numbers, not the place that differs. The file goes through
    // WritePoiFile, so that path into the GPI writer is pinned as well.
    test::PoiFixture many;
    many.AddSpread(1000, "Multi-cache");
    EXPECT_EQ(
        Fnv(WritePoiFile(PoiFormat::Gpi, many.Entries(), {.alertMetres = 75, .category = "Multi-cache"})),
        17019650738645543269u);
}

}  // namespace
}  // namespace velkor
