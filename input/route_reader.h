#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/geo_point.h"

namespace velkor {

// The routes and tracks of a GPX file as lines: each <rte>'s <rtept>s and
// each <trkseg>'s <trkpt>s, in the order written, read with the readers'
// XML rules and limits. Bytes come in pieces of any size, so that what is
// held is the points kept and one unfinished XML token at most. Throws
// RefusedFile, naming the file, for anything that is no GPX, a point whose
// lat or lon is missing or out of range, or a file without any route or
// track point.
class RouteReader {
public:
    explicit RouteReader(std::string fileName);
    ~RouteReader();
    RouteReader(const RouteReader&) = delete;
    RouteReader& operator=(const RouteReader&) = delete;

    void Feed(std::string_view bytes);
    // The lines read, those without points left out. Once.
    RouteLines Finish();
    // The points read so far.
    std::size_t Points() const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

// The same for bytes at hand.
RouteLines ReadRouteLines(std::string_view bytes, std::string_view fileName);

}  // namespace velkor
