#pragma once

#include <string>
#include <string_view>

#include "conversion/filter_settings.h"

// The settings by name as "name=value" lines: how the page keeps its
// controls and hands them to its worker, and how the editions are compared.
namespace velkor {

// The orders by name, as the window's and the page's lists name them
// ("input", "distance", "route"); false for another name.
const char* OrderName(OutputOrder order);
bool TryParseOrder(std::string_view name, OutputOrder& order);

// The settings as "name=value" lines (LF after each), in the order of the
// window's controls: the texts by their rows (SettingRows(): the five of
// the design, the place and the distance, then the GPX facts' and the
// comment's budget), then the switches as "1" or "0": the design's ten
// ("keep-traditional" ... "add-text"), then "keep-other", "skip-archived",
// "skip-disabled", "skip-found" and "each-once"; then the switches
// "skip-unsolved", "add-dt", "add-hint", "add-marks", "parking-instead" and
// "with-parking" ... "with-final", then "nearest" (a text) and "order" (by
// OrderName). The route is no text and is given apart. FilterSettings{}
// gives the initial values.
std::string SettingsText(const FilterSettings& settings);
// The settings such lines name, from the initial values; lines without a
// known name are ignored.
FilterSettings SettingsFromText(std::string_view text);

}  // namespace velkor
