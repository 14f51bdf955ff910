/*
 * Turns the filter settings into "name=value" lines and back, and checks what is typed into single
 * boxes. Two tables tie each name to a FilterSettings member; SettingsText and SettingsFromText
 * both walk them, so a row added there is written and read alike. The child kinds, the nearest
 * count and the order fit neither table and are handled by hand in both functions. The refusal
 * functions return an empty string for text that passes and discard the parsed value, so a run has
 * to parse the text again.
 */
#include "conversion/front_end_rules.h"

#include <array>
#include <utility>

#include "conversion/cache_facts.h"
#include "conversion/child_places.h"
#include "conversion/distance_limit.h"

namespace velkor {

namespace {

// A name and a pointer to member, which picks the field without holding a settings object, so one
// constant table serves both reading and writing.
struct TextSetting {
    const char* name;
    std::string FilterSettings::*text;
};
struct SwitchSetting {
    const char* name;
    bool FilterSettings::*on;
};

// The count has to match the rows: a larger one would leave a last row with a null name, from
// which SettingsText would build a std::string. The names are the format itself, so lines written
// under a name that is later changed are ignored.
constexpr std::array<TextSetting, 13> kTexts{{
    {"lon-min", &FilterSettings::LonMinText},
    {"lon-max", &FilterSettings::LonMaxText},
    {"lat-min", &FilterSettings::LatMinText},
    {"lat-max", &FilterSettings::LatMaxText},
    {"max-chars", &FilterSettings::MaxCharsText},
    {"near-lat", &FilterSettings::NearLatitudeText},
    {"near-lon", &FilterSettings::NearLongitudeText},
    {"within", &FilterSettings::WithinText},
    {"difficulty", &FilterSettings::DifficultyText},
    {"terrain", &FilterSettings::TerrainText},
    {"placed-after", &FilterSettings::PlacedAfterText},
    {"min-favourites", &FilterSettings::MinFavouritesText},
    {"max-comment", &FilterSettings::MaxCommentText},
}};
constexpr std::array<SwitchSetting, 20> kSwitches{{
    {"keep-traditional", &FilterSettings::KeepTraditional},
    {"keep-multi", &FilterSettings::KeepMulti},
    {"keep-webcam", &FilterSettings::KeepWebcam},
    {"keep-event", &FilterSettings::KeepEvent},
    {"keep-virtual", &FilterSettings::KeepVirtual},
    {"keep-unknown", &FilterSettings::KeepUnknown},
    {"add-waypoint", &FilterSettings::AddWaypointId},
    {"add-type", &FilterSettings::AddCacheType},
    {"add-size", &FilterSettings::AddCacheSize},
    {"add-text", &FilterSettings::AddText},
    {"keep-other", &FilterSettings::KeepOther},
    {"skip-archived", &FilterSettings::SkipArchived},
    {"skip-disabled", &FilterSettings::SkipDisabled},
    {"skip-found", &FilterSettings::SkipFound},
    {"each-once", &FilterSettings::EachCacheOnce},
    {"skip-unsolved", &FilterSettings::SkipUnsolved},
    {"add-dt", &FilterSettings::AddRatings},
    {"add-hint", &FilterSettings::AddHint},
    {"add-marks", &FilterSettings::AddMarks},
    {"parking-instead", &FilterSettings::ParkingInstead},
}};
// A cache's own waypoints by kind: "with-" and the kind's word.
std::string WithName(std::size_t kind) {
    // The number is both the ChildKind and its bit in WithChildren, so renumbering the kinds
    // changes which bit a name stands for.
    return "with-" + std::string(ChildKindWord(static_cast<ChildKind>(kind)));
}

}  // namespace

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    // The cast matters for letters above 127, such as a code page umlaut: as a signed char they
    // would be negative, compare below "." and get no full stop. "?" is 63, so "Weiter?" becomes
    // "Weiter?.".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string LatitudeBoxRefusal(std::string_view text) {
    double latitude = 0;
    return text.empty() || TryParseLatitude(text, latitude) ? std::string() : LatitudeFailureMessage(text);
}

std::string LongitudeBoxRefusal(std::string_view text) {
    double longitude = 0;
    return text.empty() || TryParseLongitude(text, longitude) ? std::string() : LongitudeFailureMessage(text);
}

std::string DistanceBoxRefusal(std::string_view text) {
    // Unlike the place's boxes, an empty text gets no pass here; the parser decides on it.
    DistanceLimit limit;
    return TryParseDistance(text, limit) ? std::string() : DistanceFailureMessage(text);
}

std::string IncompletePlaceRefusal(const FilterSettings& settings) {
    // Equal emptiness means both are given or both are missing, and either passes; whether the
    // texts are valid coordinates is not checked here.
    if (settings.NearLatitudeText.empty() == settings.NearLongitudeText.empty()) return {};
    return std::string(kIncompletePlace);
}

std::string NearestBoxRefusal(std::string_view text) {
    std::size_t count = 0;
    return text.empty() || TryParseNearest(text, count) ? std::string() : NearestFailureMessage(text);
}

namespace {
constexpr std::pair<OutputOrder, const char*> kOrders[] = {
    {OutputOrder::Input, "input"}, {OutputOrder::Distance, "distance"}, {OutputOrder::Route, "route"}};
}  // namespace

const char* OrderName(OutputOrder order) {
    for (const auto& [value, name] : kOrders) {
        if (value == order) return name;
    }
    return "input";
}

bool TryParseOrder(std::string_view name, OutputOrder& order) {
    for (const auto& [value, known] : kOrders) {
        if (name == known) {
            order = value;
            return true;
        }
    }
    // The caller's order is left untouched, which SettingsFromText relies on.
    return false;
}

std::string SettingsText(const FilterSettings& settings) {
    std::string text;
    // ".*" binds after ".", so setting.text is taken first and then applied to settings.
    for (const TextSetting& setting : kTexts)
        text += std::string(setting.name) + "=" + settings.*setting.text + "\n";
    for (const SwitchSetting& setting : kSwitches)
        text += std::string(setting.name) + (settings.*setting.on ? "=1\n" : "=0\n");
    // The shift binds before "&", and that before "?": with WithChildren 5, kind 0 gives 1 and
    // kind 1 gives 0.
    for (std::size_t kind = 0; kind < kChildKindCount; ++kind)
        text += WithName(kind) + (settings.WithChildren >> kind & 1u ? "=1\n" : "=0\n");
    text += "nearest=" + settings.NearestText + "\n";
    text += std::string("order=") + OrderName(settings.Order) + "\n";
    return text;
}

std::string FactBoxRefusal(std::string_view name, std::string_view text) {
    // Empty passes before a parser sees it. A name that matches none of those below passes too, so
    // a misspelt name would switch the check off silently.
    if (text.empty()) return {};
    RatingRange range;
    std::uint32_t day = 0;
    std::int32_t count = 0;
    if (name == "difficulty") return TryParseRatingRange(text, range) ? "" : DifficultyFailureMessage(text);
    if (name == "terrain") return TryParseRatingRange(text, range) ? "" : TerrainFailureMessage(text);
    if (name == "placed-after") return TryParseDay(text, day) ? "" : DayFailureMessage(text);
    if (name == "min-favourites")
        return TryParseFavourites(text, count) ? "" : FavouritesFailureMessage(text);
    if (name == "max-comment")
        return TryParseCommentBudget(text, count) ? "" : CommentBudgetFailureMessage(text);
    return {};
}

FilterSettings SettingsFromText(std::string_view text) {
    FilterSettings settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a last line feed, end is npos and substr takes all that is left, so the final
        // line still counts.
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The first "=" splits the line, so a value may itself contain one.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
        for (const TextSetting& setting : kTexts) {
            if (name == setting.name) settings.*setting.text = std::string(value);
        }
        for (const SwitchSetting& setting : kSwitches) {
            // Any value but "1" turns the switch off, even one that is on initially. Where a name
            // comes twice, the later line wins.
            if (name == setting.name) settings.*setting.on = value == "1";
        }
        for (std::size_t kind = 0; kind < kChildKindCount; ++kind) {
            if (name != WithName(kind)) continue;
            // Only this kind's bit changes: for kind 2, "1" makes 1 into 5, and "0" makes 5 into 1
            // again.
            settings.WithChildren =
                value == "1" ? settings.WithChildren | 1u << kind : settings.WithChildren & ~(1u << kind);
        }
        if (name == "nearest") settings.NearestText = std::string(value);
        // The result can be ignored: an unknown order keeps the one set before, at first the
        // initial one.
        if (name == "order") TryParseOrder(value, settings.Order);
    }
    return settings;
}

}  // namespace velkor
