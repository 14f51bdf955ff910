#pragma once

#include <string>
#include <string_view>

#include "conversion/coordinate.h"

namespace velkor {

// The comment of a POI line: the parts that are on, in this order, each
// followed by ";", then the text.
struct PoiComment {
    bool addWaypoint = false, addType = false, addSize = false;
    std::string_view waypoint, type, size, text;
};

// Writes POI Warner lines, `lon,lat,"comment"`, into a buffer of its own
// that grows to the longest line written and is reused.
class PoiLineWriter {
public:
    // The line, valid until the next Write: longitude, latitude, then the
    // quoted comment.
    std::string_view Write(Coordinate& longitude, Coordinate& latitude, const PoiComment& comment);

private:
    std::string line_;
};

}  // namespace velkor
