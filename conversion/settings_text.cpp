/*
 * Turns settings into lines of name=value and back, both ways by the same rows, so that a row
 * added to either table is carried without a change here. Reading starts from the default settings
 * and takes the lines in any order: a missing line leaves the initial value and an unknown name is
 * skipped. Texts are taken over without running the rows' checks.
 */
#include "conversion/settings_text.h"

#include <utility>

#include "conversion/child_places.h"
#include "conversion/setting_rows.h"

namespace velkor {

namespace {

// A cache's own waypoints by kind: "with-" and the kind's word.
std::string WithName(std::size_t kind) {
    return "with-" + std::string(ChildKindWord(static_cast<ChildKind>(kind)));
}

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
    // order is untouched here, so after an unknown word the caller keeps the order it had.
    return false;
}

std::string SettingsText(const FilterSettings& settings) {
    std::string text;
    for (const SettingRow& row : SettingRows()) {
        // The nearest N follows the switches, by the window's controls.
        if (row.text != &FilterSettings::NearestText)
            text += std::string(row.name) + "=" + settings.*row.text + "\n";
    }
    for (const SwitchRow& setting : SwitchRows())
        text += std::string(setting.name) + (settings.*setting.on ? "=1\n" : "=0\n");
    // Each kind has one bit in WithChildren: kind 2 is tested by shifting right twice, mask 4.
    for (std::size_t kind = 0; kind < kChildKindCount; ++kind)
        text += WithName(kind) + (settings.WithChildren >> kind & 1u ? "=1\n" : "=0\n");
    text += "nearest=" + settings.NearestText + "\n";
    text += std::string("order=") + OrderName(settings.Order) + "\n";
    return text;
}

FilterSettings SettingsFromText(std::string_view text) {
    FilterSettings settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The first '=' divides the line, so a value may itself hold one.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
        // The nearest N needs no case of its own here: its row is found by name wherever the line
        // stands.
        if (const SettingRow* row = SettingRowNamed(name)) settings.*row->text = std::string(value);
        for (const SwitchRow& setting : SwitchRows()) {
            // Only exactly "1" switches on; another value switches off, even where the default is
            // on.
            if (name == setting.name) settings.*setting.on = value == "1";
        }
        for (std::size_t kind = 0; kind < kChildKindCount; ++kind) {
            if (name != WithName(kind)) continue;
            settings.WithChildren =
                value == "1" ? settings.WithChildren | 1u << kind : settings.WithChildren & ~(1u << kind);
        }
        if (name == "order") TryParseOrder(value, settings.Order);
    }
    return settings;
}

}  // namespace velkor
