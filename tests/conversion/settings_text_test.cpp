/*
 * Checks that filter settings written as name=value lines read back unchanged. Comparisons go
 * mostly through SettingsText, so one string covers all the settings it writes, in their order.
 */
#include "conversion/settings_text.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(SettingsTextTest, SettingsByNameCarryTheInitialValuesAndEveryChange) {
    EXPECT_EQ(
        SettingsText(FilterSettings{}),
        "lon-min=-180.0\nlon-max=180.0\nlat-min=-180.0\nlat-max=180.0\nmax-chars=40\nnear-lat=\nnear-lon="
        "\nwithin=5\n"
        "difficulty=\nterrain=\nplaced-after=\nmin-favourites=\nmax-comment=\n"
        "keep-traditional=1\nkeep-multi=1\nkeep-webcam=1\nkeep-event=1\nkeep-virtual=1\nkeep-unknown=1\n"
        "add-waypoint=1\nadd-type=1\nadd-size=1\nadd-text=1\n"
        "keep-other=0\nskip-archived=0\nskip-disabled=0\nskip-found=0\neach-once=0\n"
        "skip-unsolved=0\nadd-dt=0\nadd-hint=0\nadd-marks=0\nparking-instead=0\n"
        "with-parking=0\nwith-stages=0\nwith-reference=0\nwith-trailhead=0\nwith-final=0\n"
        "nearest=\norder=input\n");
    FilterSettings changed;
    changed.LatMaxText = "49.2=x";  // a value may hold "="
    // The initial value is 40, so an empty text must come back empty and not as the default.
    changed.MaxCharsText = "";
    changed.KeepEvent = false;
    changed.AddText = false;
    changed.KeepOther = changed.SkipArchived = changed.SkipDisabled = changed.SkipFound = true;
    changed.EachCacheOnce = true;
    changed.NearLatitudeText = "48.1";
    changed.WithinText = "2.5";
    changed.DifficultyText = "1-2";
    changed.AddHint = changed.ParkingInstead = true;
    // Two separate bits, so that set and clear flags are both carried through the text.
    changed.WithChildren = 0b10010;
    changed.NearestText = "200";
    changed.Order = OutputOrder::Route;
    // Reading must skip the two added lines, a name it does not know and a line without an equals
    // sign, and still keep everything before them.
    const FilterSettings back = SettingsFromText(SettingsText(changed) + "unknown=1\nno equals sign\n");
    EXPECT_EQ(SettingsText(back), SettingsText(changed));
    // Names not given keep their initial values.
    EXPECT_EQ(SettingsText(SettingsFromText("keep-multi=0")), [] {
        // The expected text comes from initial settings with this one change; the input line has
        // no line break at its end.
        FilterSettings s;
        s.KeepMulti = false;
        return SettingsText(s);
    }());
    // An order by another name is none: the initial one stays.
    EXPECT_EQ(SettingsFromText("order=distance").Order, OutputOrder::Distance);
    EXPECT_EQ(SettingsFromText("order=north").Order, OutputOrder::Input);
}

}  // namespace
}  // namespace velkor
