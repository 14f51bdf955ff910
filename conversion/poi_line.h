#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/coordinate.h"
#include "conversion/numeric_text.h"

namespace velkor {

// Writes POI Warner lines, `lon,lat,"comment"`, into a buffer of its own
// that grows to the longest line written and is reused. The comment holds
// the parts that are on, in this order, each followed by ";", then the text.
class PoiLineWriter {
public:
    PoiLineWriter(bool addWaypoint, bool addType, bool addSize)
        : addWaypoint_(addWaypoint), addType_(addType), addSize_(addSize) {}

    // The line, valid until the next Write. Parts that are off are not read.
    // textAhead: the kTextAhead bytes from text.data() may be read.
    std::string_view Write(Coordinate& longitude, Coordinate& latitude, std::string_view waypoint,
                           std::string_view type, std::string_view size, std::string_view text,
                           bool textAhead = false);

    // A text this long or shorter, with its bytes ahead readable, is copied
    // as whole words of this many bytes: its length varies from record to
    // record, and a copy chosen by it would mispredict.
    static constexpr std::size_t kTextAhead = 64;

private:
    bool addWaypoint_, addType_, addSize_;
    std::string line_;
};

// Inline: it is written once for every kept record.
inline std::string_view PoiLineWriter::Write(Coordinate& longitude, Coordinate& latitude,
                                             std::string_view waypoint, std::string_view type,
                                             std::string_view size, std::string_view text, bool textAhead) {
    // The room each part can take, counted from the parts themselves: the
    // two numbers with their padding and commas, the quotes, and each
    // comment part with its separator.
    constexpr std::size_t kNumbers = 2 * (kMaxFixedLength + 3);
    const std::size_t most = kNumbers + 2 + (addWaypoint_ ? waypoint.size() + 1 : 0) +
                             (addType_ ? type.size() + 1 : 0) + (addSize_ ? size.size() + 1 : 0) +
                             std::max(text.size(), kTextAhead);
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
    if (addWaypoint_) {
        put(waypoint);
        *p++ = ';';
    }
    if (addType_) {
        put(type);
        *p++ = ';';
    }
    if (addSize_) {
        put(size);
        *p++ = ';';
    }
    if (textAhead && text.size() <= kTextAhead) {
        std::memcpy(p, text.data(), kTextAhead);
        p += text.size();
    } else {
        put(text);
    }
    *p++ = '"';
    return {start, static_cast<std::size_t>(p - start)};
}

}  // namespace velkor
