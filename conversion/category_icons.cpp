/*
 * Turns drawings made of text into the icons of the cache types, and picks the icon for a
 * category's name. Rows checks each drawing and converts it to palette indices at compile time;
 * TheIcons joins them on first use with a palette of four colours each, and both public functions
 * read that one table. IconForCategory uses the IconKind that KindOf returns as an index, so
 * kDrawings must stay in the order of the enum. The numbers Rows writes also have to fit the order
 * of colours in TheIcons.
 */
#include "conversion/category_icons.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "conversion/ascii_case.h"

namespace velkor {

namespace {

// The drawings: one character a pixel, rows from the top.
//   .  transparent (magenta)   #  outline   o  the type's colour   w  white
using Pixels = std::array<std::uint8_t, kIconSize * kIconSize>;

// Runs while compiling, since kDrawings is constexpr: there a throw that is reached is a compile
// error, so a drawing of the wrong size never gets into a program. The pixels come out row after
// row, with the pixel of row r and column c at r * 22 + c.
constexpr Pixels Rows(std::initializer_list<std::string_view> rows) {
    // A drawing of another size does not compile.
    if (rows.size() != kIconSize) throw "an icon has kIconSize rows";
    // All rows are measured before a pixel is stored, so i below ends at exactly 22 * 22 = 484 and
    // cannot pass the array's end.
    for (std::string_view row : rows) {
        if (row.size() != kIconSize) throw "an icon's row has kIconSize pixels";
    }
    Pixels pixels{};
    std::size_t i = 0;
    for (std::string_view row : rows) {
        // The numbers are positions in the palette TheIcons builds. Row 1,
        // "......##oooooo##......", fills places 22 to 43: six 0, two 1, six 2, two 1, six 0. Any
        // character but '#', 'o' and 'w' becomes 0 and so transparent.
        for (char c : row) pixels[i++] = c == '#' ? 1 : c == 'o' ? 2 : c == 'w' ? 3 : 0;
    }
    return pixels;
}

struct Drawing {
    // Has to match the entry's position in kDrawings; a new kind needs its drawing at the same
    // place in the table as in IconKind.
    IconKind kind;
    std::string_view name;
    // The one colour that differs between the icons' palettes; it fills the 'o' pixels.
    Rgb colour;
    // Palette positions 0 to 3, not colours, so a change of colour leaves the drawing as it is.
    Pixels pixels;
};

// One row of pixels a line, as drawn.
// clang-format off
constexpr Drawing kDrawings[] = {
    {IconKind::Traditional, "traditional", {0x02, 0x87, 0x4D}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwwwwwwwwwoo##..",
        "..#ooowwwwwwwwwwooo#..",
        ".#oooooooowwoooooooo#.",
        ".#oooooooowwoooooooo#.",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        ".#oooooooowwoooooooo#.",
        ".#oooooooowwoooooooo#.",
        "..#ooooooowwooooooo#..",
        "..##oooooowwoooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Multi, "multi", {0xE0, 0x7A, 0x00}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwoooooowwoo##..",
        "..#ooowwoooooowwooo#..",
        ".#oooowwwwoowwwwoooo#.",
        ".#oooowwwwoowwwwoooo#.",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "..#ooowwoooooowwooo#..",
        "..##oowwoooooowwoo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Mystery, "mystery", {0x1A, 0x4F, 0xC8}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oooowwwwwwoooo##..",
        "..#ooooowwwwwwooooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooooooooooowwooooo#",
        "#ooooooooooooowwooooo#",
        "#ooooooooooowwooooooo#",
        "#ooooooooooowwooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        ".#oooooooooooooooooo#.",
        ".#oooooooooooooooooo#.",
        "..#ooooooowwooooooo#..",
        "..##oooooowwoooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Virtual, "virtual", {0x00, 0x95, 0xB0}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwoooooowwoo##..",
        "..#ooowwoooooowwooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooooowwoowwooooooo#",
        "#ooooooowwoowwooooooo#",
        ".#oooooowwoowwoooooo#.",
        ".#oooooowwoowwoooooo#.",
        "..#ooooooowwooooooo#..",
        "..##oooooowwoooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Webcam, "webcam", {0x70, 0x52, 0x3E}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oooowwwwwwoooo##..",
        "..#ooooowwwwwwooooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "..#ooooowwwwwwooooo#..",
        "..##oooowwwwwwoooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Event, "event", {0xC4, 0x1C, 0x24}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwwwwwwwwwoo##..",
        "..#ooowwwwwwwwwwooo#..",
        ".#oooowwoooooooooooo#.",
        ".#oooowwoooooooooooo#.",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwwwwwwwooooooo#",
        "#ooooowwwwwwwwooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        ".#oooowwoooooooooooo#.",
        ".#oooowwoooooooooooo#.",
        "..#ooowwwwwwwwwwooo#..",
        "..##oowwwwwwwwwwoo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Earthcache, "earthcache", {0x8A, 0x6A, 0x12}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oooowwwwwwoooo##..",
        "..#ooooowwwwwwooooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwoowwwwwwooooo#",
        "#ooooowwoowwwwwwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "..#ooooowwwwwwooooo#..",
        "..##oooowwwwwwoooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Letterbox, "letterbox", {0x24, 0x5E, 0x5A}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwoooooooooo##..",
        "..#ooowwooooooooooo#..",
        ".#oooowwoooooooooooo#.",
        ".#oooowwoooooooooooo#.",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        ".#oooowwoooooooooooo#.",
        ".#oooowwoooooooooooo#.",
        "..#ooowwwwwwwwwwooo#..",
        "..##oowwwwwwwwwwoo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Wherigo, "wherigo", {0x6C, 0x2E, 0x94}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwoooooowwoo##..",
        "..#ooowwoooooowwooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        "#ooooowwoowwoowwooooo#",
        ".#oooowwwwoowwwwoooo#.",
        ".#oooowwwwoowwwwoooo#.",
        "..#ooowwoooooowwooo#..",
        "..##oowwoooooowwoo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Solved, "solved", {0x5C, 0x6B, 0xC0}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oooooooooooooo##..",
        "..#oooooooooooooooo#..",
        ".#oooooooooooowwoooo#.",
        ".#oooooooooooowwoooo#.",
        "#ooooooooooowwwwooooo#",
        "#ooooooooooowwwwooooo#",
        "#ooooowwoowwwwooooooo#",
        "#ooooowwoowwwwooooooo#",
        "#ooooowwwwwwooooooooo#",
        "#ooooowwwwwwooooooooo#",
        ".#oooooowwoooooooooo#.",
        ".#oooooowwoooooooooo#.",
        "..#oooooooooooooooo#..",
        "..##oooooooooooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Disabled, "disabled", {0x9E, 0x9E, 0x9E}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwoooooowwoo##..",
        "..#ooowwoooooowwooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooooowwoowwooooooo#",
        "#ooooooowwoowwooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooowwoowwooooooo#",
        "#ooooooowwoowwooooooo#",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "..#ooowwoooooowwooo#..",
        "..##oowwoooooowwoo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Parking, "parking", {0x0D, 0x47, 0xA1}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oowwwwwwwwoooo##..",
        "..#ooowwwwwwwwooooo#..",
        ".#oooowwoooooowwoooo#.",
        ".#oooowwoooooowwoooo#.",
        "#ooooowwoooooowwooooo#",
        "#ooooowwoooooowwooooo#",
        "#ooooowwwwwwwwooooooo#",
        "#ooooowwwwwwwwooooooo#",
        "#ooooowwooooooooooooo#",
        "#ooooowwooooooooooooo#",
        ".#oooowwoooooooooooo#.",
        ".#oooowwoooooooooooo#.",
        "..#ooowwooooooooooo#..",
        "..##oowwoooooooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
    {IconKind::Other, "other", {0x6E, 0x6E, 0x6E}, Rows({
        "........######........",
        "......##oooooo##......",
        "....##oooooooooo##....",
        "...##oooooooooooo##...",
        "..##oooooooooooooo##..",
        "..#oooooooooooooooo#..",
        ".#oooooooowwoooooooo#.",
        ".#oooooooowwoooooooo#.",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooowwwwwwwwwwooooo#",
        "#ooooowwwwwwwwwwooooo#",
        "#ooooooooowwooooooooo#",
        "#ooooooooowwooooooooo#",
        ".#oooooooowwoooooooo#.",
        ".#oooooooowwoooooooo#.",
        "..#oooooooooooooooo#..",
        "..##oooooooooooooo##..",
        "...##oooooooooooo##...",
        "....##oooooooooo##....",
        "......##oooooo##......",
        "........######........",
    })},
};
// clang-format on

constexpr Rgb kOutline{0x20, 0x20, 0x20};
// Goes last in each palette, as number 3, which Rows gives for 'w'.
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// Entry i of both arrays belongs to kDrawings[i]. Their lengths come from the table, so an added
// drawing makes room for itself here.
struct Icons {
    std::array<std::array<Rgb, 4>, std::size(kDrawings)> palettes;
    std::array<CategoryIcon, std::size(kDrawings)> icons;
};

// A function's static is built on the first call, once even if several threads call together, and
// lives until the program ends. References and pointers to an icon therefore stay good, which
// GroupByCategory relies on when it keeps a CategoryIcon pointer in each group.
const Icons& TheIcons() {
    static const Icons icons = [] {
        Icons made{};
        for (std::size_t i = 0; i < std::size(kDrawings); ++i) {
            const Drawing& d = kDrawings[i];
            // The order is fixed by Rows: 0 transparent, 1 outline, 2 the type's colour, 3 white.
            // Swapping two entries here would recolour every icon. For Mystery this gives magenta,
            // dark grey, {0x1A, 0x4F, 0xC8} and white.
            made.palettes[i] = {kTransparentMagenta, kOutline, d.colour, kWhite};
            // kIconSize serves as both width and height, as Rows has ensured for the pixels.
            made.icons[i] = {d.kind, d.name, IndexedImage{kIconSize, kIconSize, d.pixels, made.palettes[i]}};
        }
        return made;
    }();
    return icons;
}

// The size is tested first because substr cuts silently: without the test, a text shorter than the
// prefix would be compared whole. An empty text starts with no prefix but the empty one.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Tries each place where the word still fits. For "Mega-Event Cache" (16 characters) and "event"
// those are 0 to 11, and it matches at 5.
bool Contains(std::string_view text, std::string_view word) {
    // Written as a sum because the sizes are unsigned: text.size() - word.size() would wrap round
    // to a huge number for a text shorter than the word.
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (StartsWith(text.substr(i), word)) return true;
    }
    return false;
}

// Prefixes are tried first and the word "event" after them, so a name that begins with a known
// prefix keeps that kind even if "event" follows. Nothing matches an empty category, which falls
// through to Other. So do the child categories "Stage", "Reference Point", "Trailhead" and "Final
// Location".
IconKind KindOf(std::string_view category) {
    struct Prefix {
        std::string_view prefix;
        IconKind kind;
    };
    // Both dialects' words and the other types geocaching sites name.
    static constexpr Prefix kPrefixes[] = {
        {"trad", IconKind::Traditional}, {"norm", IconKind::Traditional}, {"mult", IconKind::Multi},
        {"unkn", IconKind::Mystery},     {"myst", IconKind::Mystery},     {"puzz", IconKind::Mystery},
        {"virt", IconKind::Virtual},     {"webc", IconKind::Webcam},      {"eart", IconKind::Earthcache},
        {"lett", IconKind::Letterbox},   {"wher", IconKind::Wherigo},     {"solv", IconKind::Solved},
        {"disa", IconKind::Disabled},    {"park", IconKind::Parking},
    };
    // Each prefix has four letters and no two are alike, so at most one can match and the order of
    // the table has no effect. "Solved Mystery" matches "solv" and not "myst", as only the start
    // of the name counts; "Trailhead" fails "trad" at its fourth letter.
    for (const Prefix& p : kPrefixes) {
        if (StartsWith(category, p.prefix)) return p.kind;
    }
    // Searched for anywhere, as the word may come late: "Cache In Trash Out Event" has it at the
    // end. This is also what finds a plain "Event Cache", since the table has no prefix for
    // events.
    if (Contains(category, "event")) return IconKind::Event;  // Mega-Event, Cache In Trash Out Event ...
    // A category that gets here still has an icon, so callers need not deal with a missing one.
    return IconKind::Other;
}

}  // namespace

// The span looks into the static table, so it stays valid for the rest of the program.
std::span<const CategoryIcon> AllCategoryIcons() { return TheIcons().icons; }

const CategoryIcon& IconForCategory(std::string_view category) {
    // KindOf returns only kinds of the enum, each with its drawing, so the index is within the
    // array. "Mystery Cache" gives Mystery, 2, and so the third drawing.
    return TheIcons().icons[static_cast<std::size_t>(KindOf(category))];
}

}  // namespace velkor
