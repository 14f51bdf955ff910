#pragma once

#include <string_view>

#include "conversion/geo_point.h"

namespace velkor {

// The routes and tracks of a GPX file as lines: each <rte>'s <rtept>s and
// each <trkseg>'s <trkpt>s, in the order written, read with the readers'
// XML rules. Throws RefusedFile, naming the file, for anything that is no
// GPX, a point whose lat or lon is missing or out of range, or a file
// without any route or track point.
RouteLines ReadRouteLines(std::string_view bytes, std::string_view fileName);

}  // namespace velkor
