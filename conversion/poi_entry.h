#pragma once

#include <string_view>

namespace velkor {

// One converted cache as the output formats take it: the POI line's parts and
// what the output keeps beside the line. Views into text the caller keeps.
struct PoiEntry {
    std::string_view longitudeText;  // as the line writes it, e.g. "8.1234560"
    std::string_view latitudeText;   // e.g. "48.1234500"
    std::string_view comment;        // between the line's quotes, code page bytes
    std::string_view category;       // the cache's type as its source names it; empty where unknown
};

}  // namespace velkor
