#include "conversion/poi_line.h"

#include "conversion/byte_scan.h"
#include "conversion/numeric_text.h"

namespace velkor {

std::string_view PoiLineWriter::Write(Coordinate& longitude, Coordinate& latitude, const PoiComment& comment) {
    // The room each part can take, counted from the parts themselves: the
    // two numbers with their padding and commas, the quotes, and each
    // comment part with its separator.
    constexpr std::size_t kNumbers = 2 * (kMaxFixedLength + 3);
    const std::size_t most = kNumbers + 2 + (comment.addWaypoint ? comment.waypoint.size() + 1 : 0) +
                             (comment.addType ? comment.type.size() + 1 : 0) +
                             (comment.addSize ? comment.size.size() + 1 : 0) + comment.text.size();
    if (line_.size() < most) line_.resize(2 * most);
    char* const start = line_.data();
    char* p = start;
    const auto put = [&p](std::string_view bytes) { p = byte_scan::CopyShort(p, bytes); };
    // The format's own precision: the longitude to six decimals and a zero,
    // the latitude to five and two zeros.
    p = longitude.Write(p, 6);
    put("0,");
    p = latitude.Write(p, 5);
    put("00,\"");
    if (comment.addWaypoint) {
        put(comment.waypoint);
        *p++ = ';';
    }
    if (comment.addType) {
        put(comment.type);
        *p++ = ';';
    }
    if (comment.addSize) {
        put(comment.size);
        *p++ = ';';
    }
    put(comment.text);
    *p++ = '"';
    return {start, static_cast<std::size_t>(p - start)};
}

}  // namespace velkor
