// TomTom OV2: the records, the skipper tree and its rectangles, read back
// with the program's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "conversion/ov2_reader.h"
#include "conversion/ov2_writer.h"
#include "conversion/poi_lines.h"

namespace velkor {
namespace {

// Entries over texts they own.
struct Pois {
    std::vector<std::string> lons, lats, names;
    std::vector<PoiEntry> Entries() const {
        std::vector<PoiEntry> entries;
        for (std::size_t i = 0; i < lons.size(); ++i) entries.push_back({lons[i], lats[i], names[i], ""});
        return entries;
    }
    void Add(std::string lon, std::string lat, std::string name) {
        lons.push_back(std::move(lon));
        lats.push_back(std::move(lat));
        names.push_back(std::move(name));
    }
};

// n POIs spread over the world by a fixed sequence, both signs, with every
// rounding tie among them; each named by its number.
Pois Spread(std::size_t n) {
    Pois pois;
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (std::size_t i = 0; i < n; ++i) {
        const auto decimal = [&](std::uint32_t range) {
            const std::uint32_t whole = next() % range;
            const std::uint32_t fraction = next() % 10000000;
            std::string text = (next() & 1 ? "-" : "") + std::to_string(whole) + ".";
            const std::string digits = std::to_string(fraction + 10000000).substr(1);
            // One in four at a tie: the sixth decimal 5, the seventh 0.
            return text + (i % 4 == 0 ? digits.substr(0, 5) + "50" : digits);
        };
        // One after the other: the order of a call's arguments is the compiler's.
        std::string lon = decimal(180);
        std::string lat = decimal(90);
        pois.Add(std::move(lon), std::move(lat), "POI " + std::to_string(i));
    }
    return pois;
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Every block's size and rectangle are those of what it holds; a block
// holds POIs alone (at most kOv2BlockPois) or exactly two blocks.
void ExpectSoundTree(const Ov2Contents& read, std::size_t fileSize) {
    std::size_t top = 0;
    for (const Ov2Block& block : read.blocks) {
        ASSERT_GE(block.poiCount, 1u);
        std::int32_t east = INT32_MIN, north = INT32_MIN, west = INT32_MAX, south = INT32_MAX;
        for (std::size_t i = block.firstPoi; i < block.firstPoi + block.poiCount; ++i) {
            east = std::max(east, read.pois[i].longitude);
            west = std::min(west, read.pois[i].longitude);
            north = std::max(north, read.pois[i].latitude);
            south = std::min(south, read.pois[i].latitude);
        }
        EXPECT_EQ(block.east, east);
        EXPECT_EQ(block.north, north);
        EXPECT_EQ(block.west, west);
        EXPECT_EQ(block.south, south);
        if (block.directBlocks == 0) {
            EXPECT_LE(block.directPois, kOv2BlockPois);
        } else {
            EXPECT_EQ(block.directBlocks, 2u);
            EXPECT_EQ(block.directPois, 0u);
            EXPECT_GT(block.poiCount, kOv2BlockPois);
        }
        if (block.depth == 0) {
            ++top;
            EXPECT_EQ(block.size, fileSize);
        }
    }
    EXPECT_EQ(top, read.pois.empty() ? 0u : 1u);
}

TEST(Ov2WriterTest, OnePoiIsOneSkipperAndOneRecord) {
    Pois pois;
    pois.Add("-86.8920000", "36.0450050", "M\xFChle");
    const std::string bytes = WriteOv2(pois.Entries());
    const std::string expected = std::string("\x01\x28\x00\x00\x00", 5) +              // skipper, 40 bytes
                                 std::string("\xD0\x69\x7B\xFF\x15\x00\x37\x00", 8) +  // east, north
                                 std::string("\xD0\x69\x7B\xFF\x15\x00\x37\x00", 8) +  // west, south
                                 std::string("\x02\x13\x00\x00\x00", 5) +              // POI, 19 bytes
                                 std::string("\xD0\x69\x7B\xFF\x15\x00\x37\x00", 8) +  // -8689200, 3604501
                                 std::string("M\xFChle\0", 6);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 26)), -8689200);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 30)), 3604501);
}

TEST(Ov2WriterTest, EveryPoiComesBackInBlocksOfAtMostTwentyWithTheirRectangles) {
    struct Case {
        std::size_t pois, blocks, depth;
    } const cases[] = {{0, 0, 0}, {1, 1, 1}, {20, 1, 1}, {21, 3, 2}, {10000, 1023, 10}};
    for (const Case& c : cases) {
        const Pois pois = Spread(c.pois);
        const std::vector<PoiEntry> entries = pois.Entries();
        const std::string bytes = WriteOv2(entries);
        const Ov2Contents read = ReadOv2(bytes);
        ASSERT_EQ(read.pois.size(), c.pois);
        EXPECT_EQ(read.blocks.size(), c.blocks) << c.pois;
        std::size_t depth = 0;
        for (const Ov2Block& block : read.blocks) depth = std::max(depth, block.depth + 1);
        EXPECT_EQ(depth, c.depth) << c.pois;
        ExpectSoundTree(read, bytes.size());
        // Each POI once, at its rounded position, under its name.
        std::map<std::string, Ov2Poi> byName;
        for (const Ov2Poi& poi : read.pois) byName[poi.name] = poi;
        ASSERT_EQ(byName.size(), c.pois);
        for (const PoiEntry& entry : entries) {
            Ov2Poi expected;
            ASSERT_TRUE(HundredThousandthsOf(entry.longitudeText, expected.longitude));
            ASSERT_TRUE(HundredThousandthsOf(entry.latitudeText, expected.latitude));
            expected.name = entry.comment;
            EXPECT_EQ(byName[expected.name], expected);
        }
    }
}

TEST(Ov2WriterTest, TheSplitIsAtTheMedianAlongTheLongerSide) {
    // 21 POIs on a line from west to east, given east first: the western ten,
    // then the eastern eleven, each block in input order.
    Pois wide;
    for (int i = 20; i >= 0; --i) wide.Add(std::to_string(i), std::to_string(i % 3), "w" + std::to_string(i));
    const Ov2Contents acrossWide = ReadOv2(WriteOv2(wide.Entries()));
    ASSERT_EQ(acrossWide.blocks.size(), 3u);
    EXPECT_EQ(acrossWide.blocks[1].poiCount, 10u);
    EXPECT_EQ(acrossWide.blocks[1].east, 900000);
    EXPECT_EQ(acrossWide.blocks[2].west, 1000000);
    EXPECT_EQ(acrossWide.pois[0].name, "w9");
    EXPECT_EQ(acrossWide.pois[9].name, "w0");
    EXPECT_EQ(acrossWide.pois[10].name, "w20");
    EXPECT_EQ(acrossWide.pois[20].name, "w10");

    // The same from south to north.
    Pois tall;
    for (int i = 0; i <= 20; ++i) tall.Add(std::to_string(i % 3), std::to_string(i), "t" + std::to_string(i));
    const Ov2Contents acrossTall = ReadOv2(WriteOv2(tall.Entries()));
    EXPECT_EQ(acrossTall.blocks[1].north, 900000);
    EXPECT_EQ(acrossTall.blocks[2].south, 1000000);

    // One place for all: input order decides, and the bytes follow from the entries.
    Pois same;
    for (int i = 0; i < 21; ++i) same.Add("8.5", "49.5", "s" + std::to_string(i));
    const Ov2Contents atOnePlace = ReadOv2(WriteOv2(same.Entries()));
    for (int i = 0; i < 21; ++i) EXPECT_EQ(atOnePlace.pois[i].name, "s" + std::to_string(i));
}

TEST(Ov2WriterTest, NamesAreCutAt255BytesAndAnEmptyNameStays) {
    Pois pois;
    pois.Add("1", "1", std::string(255, '\xE9'));
    pois.Add("2", "2", std::string(256, 'b'));
    pois.Add("3", "3", "");
    pois.Add("4", "4", "@50 GC123");
    const Ov2Contents read = ReadOv2(WriteOv2(pois.Entries()));
    ASSERT_EQ(read.pois.size(), 4u);
    EXPECT_EQ(read.pois[0].name, std::string(255, '\xE9'));
    EXPECT_EQ(read.pois[1].name, std::string(255, 'b'));
    EXPECT_EQ(read.pois[2].name, "");
    EXPECT_EQ(read.pois[3].name, "@50 GC123");
}

// The same bytes on every platform: a digest of a large file, fixed here.
TEST(Ov2WriterTest, TheBytesAreTheSameOnEveryPlatform) {
    const std::string bytes = WriteOv2(Spread(10000).Entries());
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
    for (const char c : bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    EXPECT_EQ(bytes.size(), 240373u);
    EXPECT_EQ(digest, 1473004138057344547u);
}

TEST(Ov2ReaderTest, ABrokenFileIsRefused) {
    const std::string good = [] {
        Pois pois;
        pois.Add("1", "1", "a");
        return WriteOv2(pois.Entries());
    }();
    std::string longer = good;
    longer[1] = 99;  // the skipper's size beyond the end
    std::string unnamed = good;
    unnamed.back() = 'x';  // no zero byte
    std::string unknown = good;
    unknown[0] = 9;
    for (const std::string& broken : {longer, unnamed, unknown, good.substr(0, 3)})
        EXPECT_THROW(ReadOv2(broken), std::exception);
}

}  // namespace
}  // namespace velkor
