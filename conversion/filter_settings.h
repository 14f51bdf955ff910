#pragma once

#include <memory>
#include <string>

#include "conversion/nearest_selection.h"

namespace velkor {

class RouteCorridor;

// The filter controls as they stand: the design's five texts, converted by
// the run only when a record needs them, and its ten switches; then the
// settings beyond them (all off or empty at first, so that the design's
// initial settings give what they always gave). The values here are the
// initial ones; each text's name, check and help are its row
// (setting_rows.h).
struct FilterSettings {
    std::string LonMinText = "-180.0";
    std::string LonMaxText = "180.0";
    std::string LatMinText = "-180.0";
    std::string LatMaxText = "180.0";
    std::string MaxCharsText = "40";
    bool KeepTraditional = true;
    bool KeepMulti = true;
    bool KeepWebcam = true;
    bool KeepEvent = true;
    bool KeepVirtual = true;
    bool KeepUnknown = true;
    bool AddWaypointId = true;
    bool AddCacheType = true;
    bool AddCacheSize = true;
    bool AddText = true;
    // Keeps a record whose type code is none of the six words of its kind.
    bool KeepOther = false;
    // Leave out caches by what a GPX file tells of them (see CacheStatus).
    bool SkipArchived = false;
    bool SkipDisabled = false;
    bool SkipFound = false;
    // Leaves out a record whose waypoint ID was already converted into the output.
    bool EachCacheOnce = false;
    // Around a place: the centre's latitude and longitude (both empty: no
    // place), and the distance in kilometres that the place and the route
    // keep records within.
    std::string NearLatitudeText;
    std::string NearLongitudeText;
    std::string WithinText = "5";
    // Along a route: null for none.
    std::shared_ptr<const RouteCorridor> Along;
    // What a GPX file tells beyond the fields (an export tells none of it).
    // Comment parts after the design's: difficulty and terrain as "2/1.5",
    // the hint's start (as many characters as the text's), and marks for a
    // solved mystery and a disabled cache; a budget for the whole comment
    // (empty: none).
    bool AddRatings = false;
    bool AddHint = false;
    bool AddMarks = false;
    std::string MaxCommentText;
    // Leaves out a mystery whose waypoint was not moved to its solved place.
    bool SkipUnsolved = false;
    // Keep only caches of these difficulties and terrains ("1-2.5"), placed
    // after this day (YYYY-MM-DD), with at least these favourite points;
    // empty: no such choice.
    std::string DifficultyText;
    std::string TerrainText;
    std::string PlacedAfterText;
    std::string MinFavouritesText;
    // A cache's own waypoints added after its line: bit i for ChildKind i
    // (see child_places.h); and a cache put at its parking place instead.
    unsigned WithChildren = 0;
    bool ParkingInstead = false;
    // The nearest N: how many of the caches that pass every step are kept
    // (empty for all), nearest to the place, or to the route where there is
    // no place; and the order they are written in. Either holds the run's
    // output until its end (see NearestSelection).
    std::string NearestText;
    OutputOrder Order = OutputOrder::Input;

    bool NearPlace() const { return !NearLatitudeText.empty() || !NearLongitudeText.empty(); }
    bool ChoosesByFacts() const {
        return !DifficultyText.empty() || !TerrainText.empty() || !PlacedAfterText.empty() ||
               !MinFavouritesText.empty();
    }
    bool AttachesChildren() const { return WithChildren != 0 || ParkingInstead; }
    bool ExtendsComment() const { return AddRatings || AddHint || AddMarks || !MaxCommentText.empty(); }
    bool Ranked() const { return !NearestText.empty() || Order != OutputOrder::Input; }
};

}  // namespace velkor
