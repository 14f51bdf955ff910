/*
 * Checks how POIs are split by category into the files of a set, from the category's text through
 * its file stem and group to the bytes written. The first tests take the steps singly: naming,
 * grouping and choosing an icon. The later ones write whole sets and read them back, the bitmaps
 * through the little-endian helpers here and the GPI files through the test reader. Stem and icon
 * are both derived from the category text, so a change to either shows again in the set tests.
 */
#include "conversion/category_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "conversion/gpi_writer.h"
#include "tests/conversion/gpi_file_reader.h"
#include "tests/conversion/poi_fixture.h"

namespace velkor {
namespace {

// Characters a file name cannot hold act as spaces, runs of them shrink to one and the ends are
// trimmed, so "../../etc/passwd" becomes "etc passwd" and cannot leave its folder. Digits are
// dropped, and a name with nothing left becomes "Other". The reserved device names nul and CON get
// " POI" added whatever their case, while "Console" merely begins like one and stays.
TEST(CategoryFilesTest, FileNamesAreSafeOnEveryDevice) {
    const struct {
        const char* category;
        const char* stem;
    } cases[] = {
        {"Traditional Cache", "Traditional Cache"},
        {"Multi-cache", "Multi-cache"},
        {"normal", "normal"},
        {"", "Other"},
        {"../../etc/passwd", "etc passwd"},
        {".hidden", "hidden"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
        {"Event 2024", "Event"},
        {"123", "Other"},
        {"Caf\xE9 Cache", "Caf Cache"},
        {"  --Lab Cache__  ", "Lab Cache"},
        {"tab\there\r\nnewline", "tab here newline"},
        {"nul", "nul POI"},
        {"CON", "CON POI"},
        {"Console", "Console"},
        {"x\0y", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CategoryFileStem(c.category), c.stem) << c.category;
    EXPECT_EQ(CategoryFileStem(std::string(200, 'z')), std::string(64, 'z'));
}

// Groups are keyed by what would be the same file, not by the exact category: "multi-cache" joins
// "Multi-cache", and the empty category shares "Other" with the one so named. The first spelling
// met names the group, and a group keeps its place from its first POI, so the result follows the
// input's order.
TEST(CategoryFilesTest, PoisGoByCategoryInTheOrderTheyFirstAppear) {
    test::PoiFixture pois;
    pois.Add("1.0000000", "1.0000000", "a", "Multi-cache");
    pois.Add("2.0000000", "2.0000000", "b", "Traditional Cache");
    pois.Add("3.0000000", "3.0000000", "c", "");
    pois.Add("4.0000000", "4.0000000", "d", "Multi-cache");
    pois.Add("5.0000000", "5.0000000", "e", "multi-cache");  // the same file on a FAT card
    pois.Add("6.0000000", "6.0000000", "f", "Other");
    const std::vector<CategoryGroup> groups = GroupByCategory(pois.Entries());
    ASSERT_EQ(groups.size(), 3u);
    // Each POI's comment is a single letter, so the joined string shows both which POIs a group
    // holds and their order.
    const auto comments = [](const CategoryGroup& g) {
        std::string s;
        for (const PoiEntry& p : g.pois) s += p.comment;
        return s;
    };
    EXPECT_EQ(groups[0].name, "Multi-cache");
    EXPECT_EQ(comments(groups[0]), "ade");
    EXPECT_EQ(groups[0].icon->kind, IconKind::Multi);
    EXPECT_EQ(groups[1].name, "Traditional Cache");
    EXPECT_EQ(comments(groups[1]), "b");
    EXPECT_EQ(groups[2].name, "Other");
    EXPECT_EQ(groups[2].stem, "Other");
    EXPECT_EQ(comments(groups[2]), "cf");
    EXPECT_EQ(groups[2].icon->kind, IconKind::Other);
}

TEST(CategoryFilesTest, EachTypeHasItsOwnIcon) {
    const struct {
        const char* category;
        IconKind kind;
    } cases[] = {
        {"Traditional Cache", IconKind::Traditional},
        {"normal", IconKind::Traditional},
        {"Multi-cache", IconKind::Multi},
        {"multi", IconKind::Multi},
        {"Unknown Cache", IconKind::Mystery},
        {"Mystery Cache", IconKind::Mystery},
        {"Virtual Cache", IconKind::Virtual},
        {"Webcam Cache", IconKind::Webcam},
        {"Event Cache", IconKind::Event},
        {"Mega-Event Cache", IconKind::Event},
        {"Cache In Trash Out Event", IconKind::Event},
        {"Earthcache", IconKind::Earthcache},
        {"Letterbox Hybrid", IconKind::Letterbox},
        {"Wherigo Cache", IconKind::Wherigo},
        {"Lab Cache", IconKind::Other},
        {"", IconKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(IconForCategory(c.category).kind, c.kind) << c.category;

    // Told apart by their drawing and their colour; the map shows through the corners.
    std::set<std::vector<std::uint8_t>> drawings;
    // Sets drop duplicates, so a set as large as the list of icons proves that no two icons share
    // a drawing or a colour.
    std::set<std::uint32_t> colours;
    for (const CategoryIcon& icon : AllCategoryIcons()) {
        const IndexedImage& image = icon.image;
        ASSERT_EQ(image.pixels.size(), 22u * 22u);
        drawings.emplace(image.pixels.begin(), image.pixels.end());
        // Pixel 244, in row 11 and column 2, is the sample taken for the icon's colour; it goes
        // through the palette, since equal indices may mean different colours in different icons.
        const Rgb fill = image.palette[image.pixels[11 * 22 + 2]];
        colours.insert((std::uint32_t{fill.red} << 16) | (fill.green << 8) | fill.blue);
        // The four corners of a 22 by 22 image are the indices 0, 21, 462 and 483.
        for (std::size_t corner : {0u, 21u, 21u * 22u, 22u * 22u - 1}) {
            const Rgb c = image.palette[image.pixels[corner]];
            EXPECT_TRUE(c.red == 0xFF && c.green == 0 && c.blue == 0xFF) << icon.name;
        }
        for (std::uint8_t p : image.pixels) ASSERT_LT(p, image.palette.size());
    }
    EXPECT_EQ(drawings.size(), AllCategoryIcons().size());
    EXPECT_EQ(colours.size(), AllCategoryIcons().size());
}

// Reads little-endian: the bytes 36 04 00 00 give 0x436, which is 1078. The cast to unsigned char
// keeps a byte of 0x80 or more from being sign-extended over the higher bits. The caller makes
// sure that four bytes follow at.
std::uint32_t U32At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
}
std::uint16_t U16At(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// The header fields of a .bmp as devices read them, and magenta in its palette.
void ExpectDeviceBitmap(const std::string& bmp, const CategoryIcon& icon) {
    // Stops the helper before it reads header fields that are not there; being an ASSERT, it ends
    // this function and not the calling test.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32At(bmp, 2), bmp.size());
    // 54 is the 14-byte file header plus the 40-byte info header, and 1024 is 256 palette entries
    // of four bytes.
    EXPECT_EQ(U32At(bmp, 10), 54u + 1024u);  // pixels after the palette
    EXPECT_EQ(U32At(bmp, 14), 40u);
    EXPECT_EQ(U32At(bmp, 18), 22u);  // TomTom's 22 by 22, within Garmin's 24
    EXPECT_EQ(U32At(bmp, 22), 22u);
    EXPECT_EQ(U16At(bmp, 26), 1);
    EXPECT_EQ(U16At(bmp, 28), 8);  // Garmin's 8 bits
    EXPECT_EQ(U32At(bmp, 30), 0u);
    // A bitmap's rows are padded to a multiple of four bytes, so 22 pixels take 24 and the pixel
    // data 528.
    EXPECT_EQ(U32At(bmp, 34), 24u * 22u);
    EXPECT_EQ(U32At(bmp, 46), 256u);
    EXPECT_EQ(bmp.size(), 54u + 1024u + 24u * 22u);
    // Rows from the bottom: the file's first row is the drawing's last.
    const std::size_t firstRow = 54 + 1024;
    for (int x = 0; x < 22; ++x) {
        const auto index = static_cast<unsigned char>(bmp[firstRow + x]);
        ASSERT_EQ(index, icon.image.pixels[21 * 22 + x]);
    }
    // Palette entries are blue, green, red, 0: magenta at index 0, where the corners point.
    EXPECT_EQ(U32At(bmp, 54 + 4 * icon.image.pixels[0]), 0x00FF00FFu);
}

TEST(CategoryFilesTest, ASetHasAFileAndAnIconPerCategory) {
    test::PoiFixture pois;
    pois.AddSpread(30, "Traditional Cache");
    pois.AddSpread(3, "Mystery Cache");
    pois.AddSpread(2, "");
    // Each group gives two files, the POIs and then their bitmap, so the bitmaps stand at the odd
    // indices read below.
    const std::vector<PoiSetFile> ov2 = WriteCategoryFiles(PoiFormat::Ov2, pois.Entries(), {});
    std::vector<std::string> names;
    for (const PoiSetFile& f : ov2) names.push_back(f.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Traditional Cache.ov2", "Traditional Cache.bmp", "Mystery Cache.ov2",
                                        "Mystery Cache.bmp", "Other.ov2", "Other.bmp"}));
    ExpectDeviceBitmap(ov2[1].bytes, IconForCategory("Traditional Cache"));
    ExpectDeviceBitmap(ov2[3].bytes, IconForCategory("Mystery Cache"));
    ExpectDeviceBitmap(ov2[5].bytes, IconForCategory(""));
    EXPECT_NE(ov2[1].bytes, ov2[3].bytes);

    // A GPI holds its icon and its category's name; no .bmp beside it.
    PoiFileOptions options;
    options.alertMetres = 400;
    // The same POIs give three files instead of six. The POIs without a category must carry the
    // group's name "Other" inside the file too, not an empty one.
    const std::vector<PoiSetFile> gpi = WriteCategoryFiles(PoiFormat::Gpi, pois.Entries(), options);
    ASSERT_EQ(gpi.size(), 3u);
    const char* expected[][2] = {{"Traditional Cache.gpi", "Traditional Cache"},
                                 {"Mystery Cache.gpi", "Mystery Cache"},
                                 {"Other.gpi", "Other"}};
    const std::size_t counts[] = {30, 3, 2};
    for (std::size_t i = 0; i < gpi.size(); ++i) {
        EXPECT_EQ(gpi[i].name, expected[i][0]);
        const test::GpiFile file = test::ReadGpiFile(gpi[i].bytes);
        EXPECT_EQ(file.category, expected[i][1]);
        EXPECT_EQ(file.PoiCount(), counts[i]);
        ASSERT_TRUE(file.icon);
        EXPECT_EQ(file.icon->pixels.front(), IconForCategory(expected[i][1]).image.pixels.front());
        EXPECT_EQ(file.areas[0].pois[0].alertMetres, 400);
    }
    // Without POIs there is no group, and so no file, not even an empty one.
    EXPECT_TRUE(WriteCategoryFiles(PoiFormat::Gpi, {}, {}).empty());
}

// One file of every type is the device's one geocache category.
TEST(CategoryFilesTest, AGpiOfEveryTypeIsOneCategory) {
    test::PoiFixture pois;
    pois.AddSpread(4, "Traditional Cache");
    pois.AddSpread(4, "Multi-cache");
    // WritePoiFile does no grouping: both types land in one file, whose category is the fixed name
    // and not that of the first POI.
    const test::GpiFile file = test::ReadGpiFile(WritePoiFile(PoiFormat::Gpi, pois.Entries(), {}));
    EXPECT_EQ(file.category, kAllCachesCategory);
    EXPECT_EQ(file.PoiCount(), 8u);
}

}  // namespace
}  // namespace velkor
