/*
 * Holds the constant tables that bind each text setting and each switch to its name and its
 * FilterSettings member, and answers questions about a text setting from its row. A check goes
 * from the name to the row, through the row's function pointer to a Read function, and comes back
 * as that reading's reason. The tables are constants, so the spans and row pointers handed out
 * stay valid while the program runs.
 */
#include "conversion/setting_rows.h"

#include <array>
#include <cstdint>

#include "conversion/nearest_selection.h"
#include "conversion/numeric_text.h"
#include "conversion/place_circle.h"

namespace velkor {

namespace {

// The rows need one function type whatever the type of their value. With the reader as a template
// argument, each check becomes a plain function whose address a constant table can hold.
template <typename Value, Parsed<Value> (*Read)(std::string_view)>
std::string RefusalOf(std::string_view text) {
    return Read(text).reason;
}

// Four rows share it, as a check sees only the text and not which bound it is for.
constexpr auto kBound = RefusalOf<BoxBound, ReadBoxBound>;

// SettingsText writes these names and SettingsFromText looks them up, so after a renaming a text
// written before loses that setting. The count must equal the rows given: a spare element would
// have a null refusal.
constexpr std::array<SettingRow, 14> kRows{{
    {"lon-min", &FilterSettings::LonMinText, kBound, false, BoxKeys::Decimal, "TEXT",
     "Lower longitude bound (default {initial})."},
    {"lon-max", &FilterSettings::LonMaxText, kBound, false, BoxKeys::Decimal, "TEXT",
     "Upper longitude bound (default {initial})."},
    {"lat-min", &FilterSettings::LatMinText, kBound, false, BoxKeys::Decimal, "TEXT",
     "Lower latitude bound (default {initial})."},
    {"lat-max", &FilterSettings::LatMaxText, kBound, false, BoxKeys::Decimal, "TEXT",
     "Upper latitude bound (default {initial})."},
    {"max-chars", &FilterSettings::MaxCharsText, RefusalOf<std::int32_t, ReadMaxChars>, false,
     BoxKeys::Integer, "TEXT",
     "Most characters of the record's text (default {initial}); 0 or a negative number: none of it."},
    {"near-lat", &FilterSettings::NearLatitudeText, RefusalOf<double, ReadLatitude>, true, BoxKeys::Any, "",
     "", &kLatitudeRange},
    {"near-lon", &FilterSettings::NearLongitudeText, RefusalOf<double, ReadLongitude>, true, BoxKeys::Any, "",
     "", &kLongitudeRange},
    {"within", &FilterSettings::WithinText, RefusalOf<DistanceLimit, ReadDistance>, false, BoxKeys::Any, "KM",
     "The distance of --near and --along, in kilometres from {low} to {high}, measured on the WGS84 "
     "ellipsoid to the millimetre (default {initial}).",
     &kDistanceRange},
    {"difficulty", &FilterSettings::DifficultyText, RefusalOf<RatingRange, ReadDifficulty>, true,
     BoxKeys::Any, "RANGE",
     "Keep only caches of these difficulties, as 1-2.5, 2- or 3 (GPX only: a cache that tells none is "
     "left out)."},
    {"terrain", &FilterSettings::TerrainText, RefusalOf<RatingRange, ReadTerrain>, true, BoxKeys::Any,
     "RANGE", "The same for the terrain."},
    {"placed-after", &FilterSettings::PlacedAfterText, RefusalOf<std::uint32_t, ReadPlacedAfter>, true,
     BoxKeys::Any, "DAY", "Keep only caches placed after this day (YYYY-MM-DD)."},
    {"min-favourites", &FilterSettings::MinFavouritesText, RefusalOf<std::int32_t, ReadMinFavourites>, true,
     BoxKeys::Any, "N", "Keep only caches with at least N favourite points."},
    {"max-comment", &FilterSettings::MaxCommentText, RefusalOf<std::int32_t, ReadCommentBudget>, true,
     BoxKeys::Any, "N",
     "Cut the whole comment at N characters, the text and the hint first (default: no limit)."},
    {"nearest", &FilterSettings::NearestText, RefusalOf<std::size_t, ReadNearest>, true, BoxKeys::Any, "N",
     "Keep only the N caches nearest to the place of --near (without one: to the route of --along), from "
     "{low} to {high}, chosen over every FILE; of caches as near to the millimetre, the first read.",
     &kNearestRange},
}};

// Where the third member is empty, the fourth is a whole option with its dashes. The order is that
// of the lines in SettingsText, so the words of one list need not stand together.
constexpr std::array<SwitchRow, 20> kSwitches{{
    {"keep-traditional", &FilterSettings::KeepTraditional, "types", "traditional"},
    {"keep-multi", &FilterSettings::KeepMulti, "types", "multi"},
    {"keep-webcam", &FilterSettings::KeepWebcam, "types", "webcam"},
    {"keep-event", &FilterSettings::KeepEvent, "types", "event"},
    {"keep-virtual", &FilterSettings::KeepVirtual, "types", "virtual"},
    {"keep-unknown", &FilterSettings::KeepUnknown, "types", "unknown"},
    {"add-waypoint", &FilterSettings::AddWaypointId, "comment", "waypoint"},
    {"add-type", &FilterSettings::AddCacheType, "comment", "type"},
    {"add-size", &FilterSettings::AddCacheSize, "comment", "size"},
    {"add-text", &FilterSettings::AddText, "comment", "text"},
    {"keep-other", &FilterSettings::KeepOther, "types", "other"},
    {"skip-archived", &FilterSettings::SkipArchived, "skip", "archived"},
    {"skip-disabled", &FilterSettings::SkipDisabled, "skip", "disabled"},
    {"skip-found", &FilterSettings::SkipFound, "skip", "found"},
    {"each-once", &FilterSettings::EachCacheOnce, "", "--unique"},
    {"skip-unsolved", &FilterSettings::SkipUnsolved, "skip", "unsolved"},
    {"add-dt", &FilterSettings::AddRatings, "comment", "dt"},
    {"add-hint", &FilterSettings::AddHint, "comment", "hint"},
    {"add-marks", &FilterSettings::AddMarks, "comment", "marks"},
    {"parking-instead", &FilterSettings::ParkingInstead, "", "--parking-instead"},
}};

// Goes on behind the inserted text, so a mark inside by is not replaced again. mark must not be
// empty, or the loop would not end.
void Replace(std::string& text, std::string_view mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

}  // namespace

// The readers here differ in what they hand to ReadOrSay: a value type, a parser and the message
// for a failure. Their signature must stay as it is, since RefusalOf takes them as template
// arguments.
Parsed<BoxBound> ReadBoxBound(std::string_view text) {
    return ReadOrSay<BoxBound, TryParseBoxBound, DecimalFailureMessage>(text);
}
Parsed<std::int32_t> ReadMaxChars(std::string_view text) {
    return ReadOrSay<std::int32_t, TryParseInteger, IntegerFailureMessage>(text);
}
Parsed<RatingRange> ReadDifficulty(std::string_view text) {
    return ReadOrSay<RatingRange, TryParseRatingRange, DifficultyFailureMessage>(text);
}
// Uses the same parser as ReadDifficulty; only the message differs.
Parsed<RatingRange> ReadTerrain(std::string_view text) {
    return ReadOrSay<RatingRange, TryParseRatingRange, TerrainFailureMessage>(text);
}
Parsed<std::uint32_t> ReadPlacedAfter(std::string_view text) {
    return ReadOrSay<std::uint32_t, TryParseDay, DayFailureMessage>(text);
}
Parsed<std::int32_t> ReadMinFavourites(std::string_view text) {
    return ReadOrSay<std::int32_t, TryParseFavourites, FavouritesFailureMessage>(text);
}
Parsed<std::int32_t> ReadCommentBudget(std::string_view text) {
    return ReadOrSay<std::int32_t, TryParseCommentBudget, CommentBudgetFailureMessage>(text);
}

std::span<const SettingRow> SettingRows() { return kRows; }

std::span<const SwitchRow> SwitchRows() { return kSwitches; }

// Compares exactly, so "Within" finds nothing; the first match wins, so names must stay unique.
const SettingRow* SettingRowNamed(std::string_view name) {
    for (const SettingRow& row : kRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Read from a fresh FilterSettings, so the tables need no copy of the defaults; the string is
// returned by value and outlives that temporary.
std::string InitialText(const SettingRow& row) { return FilterSettings{}.*row.text; }

std::string HelpSentence(const SettingRow& row) {
    std::string help(row.help);
    Replace(help, "{initial}", InitialText(row));
    // A help text with {low} or {high} needs a range in its row, or the marks stay in the sentence
    // as written.
    if (row.range) {
        Replace(help, "{low}", std::to_string(row.range->low));
        Replace(help, "{high}", std::to_string(row.range->high));
    }
    return help;
}

std::string SettingRefusal(const SettingRow& row, std::string_view text) {
    // Asked before the check, which does not know whether its row allows an empty text: "" passes
    // for difficulty, while for within the reader decides.
    if (text.empty() && row.emptyIsNone) return {};
    return row.refusal(text);
}

std::string SettingRefusal(std::string_view name, std::string_view text) {
    const SettingRow* row = SettingRowNamed(name);
    // An unknown name gives the same empty string as a passing text, so a caller cannot tell the
    // two apart.
    return row ? SettingRefusal(*row, text) : std::string();
}

std::string IncompletePlaceRefusal(const FilterSettings& settings) {
    // Equal means both empty (no place) or both filled (their own checks judge them). The single
    // rows cannot notice half a place, as each of the two lets an empty text pass.
    if (settings.NearLatitudeText.empty() == settings.NearLongitudeText.empty()) return {};
    return std::string(kIncompletePlace);
}

}  // namespace velkor
