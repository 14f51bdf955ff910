#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/cache_facts.h"
#include "conversion/coordinate.h"
#include "conversion/filter_settings.h"
#include "conversion/parsed.h"

// The settings, one row each: velkor-convert's options, its help and its
// checks, the window's leave checks and the page's are all read from the
// rows of the texts a user types, so that every edition accepts and
// refuses the same texts in the same words; the switches' rows name them
// in the settings' text and in velkor-convert's list options.
namespace velkor {

// What a setting's box lets be typed: the design's bound boxes digits, "-",
// "." and the backspace (8), its length box digits and the backspace; the
// boxes beyond the design take what is typed and pasted (their leave check
// judges it).
enum class BoxKeys { Any, Decimal, Integer };
constexpr bool BoxTakes(BoxKeys keys, char key) {
    const bool digit = key >= '0' && key <= '9';
    switch (keys) {
        case BoxKeys::Decimal:
            return key == 8 || key == '-' || key == '.' || digit;
        case BoxKeys::Integer:
            return key == 8 || digit;
        case BoxKeys::Any:
            break;
    }
    return true;
}

struct SettingRow {
    // Its name in the settings' text (SettingsText) and, where it has one,
    // velkor-convert's option ("--within").
    std::string_view name;
    // Where FilterSettings holds it; FilterSettings{} gives the initial value.
    std::string FilterSettings::*text;
    // The check: the text read once, its value dropped; why it is refused,
    // empty where it passes.
    std::string (*refusal)(std::string_view text);
    // An empty text passes as no choice (no place, no difficulty, all caches).
    bool emptyIsNone;
    BoxKeys keys;
    // velkor-convert's option: the value's name in --help ("KM"); empty for
    // a setting given otherwise (the place's halves, by --near LAT,LON).
    std::string_view optionValue;
    // The option's help sentence; "{initial}" stands for the initial value,
    // "{low}" and "{high}" for the ends of range.
    std::string_view help;
    const NumberRange* range = nullptr;
};

// The switches, one row each: the name in the settings' text and, where
// velkor-convert sets the switch by a word of a list option ("--types
// traditional,multi"), that option and the word.
struct SwitchRow {
    std::string_view name;
    bool FilterSettings::*on;
    std::string_view listOption;  // "types", "skip", "comment"; empty: an option of its own
    std::string_view word;        // the word in the list, or that option ("--unique")
};

// Both in the order of the window's controls (see SettingsText).
std::span<const SettingRow> SettingRows();
std::span<const SwitchRow> SwitchRows();
// The row of this name; null for none.
const SettingRow* SettingRowNamed(std::string_view name);
// The initial value, and the help sentence with what it stands for filled in.
std::string InitialText(const SettingRow& row);
std::string HelpSentence(const SettingRow& row);
// The row's check of a text: why it is refused, empty where it passes.
std::string SettingRefusal(const SettingRow& row, std::string_view text);
// The same by name; a name no row has refuses nothing.
std::string SettingRefusal(std::string_view name, std::string_view text);

// The texts' readings that the rows' checks and the run share (the place's,
// the distance's and the nearest N's are beside what they set:
// place_circle.h, nearest_selection.h).
Parsed<BoxBound> ReadBoxBound(std::string_view text);
Parsed<std::int32_t> ReadMaxChars(std::string_view text);
Parsed<RatingRange> ReadDifficulty(std::string_view text);
Parsed<RatingRange> ReadTerrain(std::string_view text);
Parsed<std::uint32_t> ReadPlacedAfter(std::string_view text);
Parsed<std::int32_t> ReadMinFavourites(std::string_view text);
Parsed<std::int32_t> ReadCommentBudget(std::string_view text);

// Why settings are refused as a whole before a run reads any record: a
// place given half (only its latitude or only its longitude), which would
// fail every cache. Empty where they pass.
inline constexpr std::string_view kIncompletePlace =
    "Der Ort ist unvollst\xE4ndig: Breite und L\xE4nge angeben";
std::string IncompletePlaceRefusal(const FilterSettings& settings);

}  // namespace velkor
