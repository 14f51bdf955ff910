#pragma once

#include <string>
#include <string_view>

#include "conversion/conversion_run.h"

// The rules every front end (the window, the page) follows in the same way,
// kept here once: the error box's full stop, what the number boxes let be
// typed, and the filter settings by name with their initial values.
namespace velkor {

// The message as the error box shows it: a full stop is added unless the
// message is empty or already ends in a character of code 46 or less
// (".", a space, "!", "'", ")", "-" ...).
std::string WithFullStop(std::string_view message);

// Whether a typed character reaches a bound box (digits, "-", "." and the
// backspace, 8) or the length box (digits and the backspace).
constexpr bool DecimalBoxTakes(char key) {
    return key == 8 || key == '-' || key == '.' || (key >= '0' && key <= '9');
}
constexpr bool IntegerBoxTakes(char key) { return key == 8 || (key >= '0' && key <= '9'); }

// The leave checks of the place's boxes, where an empty box passes (no
// place; the user fills them one after the other), and of the distance box:
// the message of a text that does not pass, empty for one that does.
std::string LatitudeBoxRefusal(std::string_view text);
std::string LongitudeBoxRefusal(std::string_view text);
std::string DistanceBoxRefusal(std::string_view text);
// The same for the boxes that choose by a GPX file's facts and the comment's
// budget, by their names in SettingsText ("difficulty", "terrain",
// "placed-after", "min-favourites", "max-comment"), where an empty box is no
// choice: velkor-convert's words for what it refuses.
std::string FactBoxRefusal(std::string_view name, std::string_view text);
// The nearest N's box: empty (all) or a count from 1 to kMaxNearest.
std::string NearestBoxRefusal(std::string_view text);

// The orders by name, as the window's and the page's lists name them
// ("input", "distance", "route"); false for another name.
const char* OrderName(OutputOrder order);
bool TryParseOrder(std::string_view name, OutputOrder& order);

// Why settings are refused as a whole before a run reads any record: a
// place given half (only its latitude or only its longitude), which would
// fail every cache. Empty where they pass.
inline constexpr std::string_view kIncompletePlace =
    "Der Ort ist unvollst\xE4ndig: Breite und L\xE4nge angeben";
std::string IncompletePlaceRefusal(const FilterSettings& settings);

// The settings as "name=value" lines (LF after each), in the order of the
// window's controls: the five texts ("lon-min", "lon-max", "lat-min",
// "lat-max", "max-chars"), the place and distance ("near-lat", "near-lon",
// "within"; the route is no text and is given apart), then the switches as "1" or "0": the design's ten
// ("keep-traditional" ... "add-text"), then "keep-other", "skip-archived",
// "skip-disabled", "skip-found" and "each-once"; then the texts
// "difficulty", "terrain", "placed-after", "min-favourites", "max-comment" and the
// switches "skip-unsolved", "add-dt", "add-hint", "add-marks",
// "parking-instead" and "with-parking" ... "with-final", then "nearest" (a
// text) and "order" (by OrderName). FilterSettings{} gives the initial values.
std::string SettingsText(const FilterSettings& settings);
// The settings such lines name, from the initial values; lines without a
// known name are ignored.
FilterSettings SettingsFromText(std::string_view text);

}  // namespace velkor
