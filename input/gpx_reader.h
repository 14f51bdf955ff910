#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/cache_record.h"
#include "conversion/child_places.h"
#include "input/xml_parser.h"

namespace velkor {

// How many bytes of each field (in the order of CacheField) a reader keeps:
// what the run's steps can use. kWholeField keeps all of it, up to
// XmlParser::kMaxToken bytes; a longer one is refused.
inline constexpr std::size_t kWholeField = SIZE_MAX;
using FieldLengths = std::array<std::size_t, kCacheFieldCount>;
inline constexpr FieldLengths kWholeFields{kWholeField, kWholeField, kWholeField,
                                           kWholeField, kWholeField, kWholeField};
// The same for the facts beyond the fields (in the order of CacheFact): by
// default none is kept, so a run that uses none costs nothing for them.
using FactLengths = std::array<std::size_t, kCacheFactCount>;
inline constexpr FactLengths kNoFacts{};

// The caches of one GPX document as cache records, streamed: bytes in, in
// pieces of any size, and each cache handed on as soon as its <wpt> closes.
// A cache is a <wpt> of the root <gpx> that holds a Groundspeak cache
// element (directly or in its <extensions>); its fields are the cache's
// name, the lat and lon attributes, the cache's type and container and the
// waypoint's own name, each in the program's code page, line breaks as
// blanks. A field the waypoint lacks is missing; of several elements of one
// field the first counts. Beside them it keeps what facts asks for: the
// cache's difficulty, terrain, hint and owner, the waypoint's time, and of
// a cache manager's extension its favourite points; the other sites' codes
// of the same cache (opencaching's other_code), blank-separated; and whether
// the waypoint was moved to a solved place (kCacheCorrected).
class GpxReader {
public:
    // record is valid only during the call; line is that of its <wpt> tag.
    using RecordSink = std::function<void(const CacheRecord& record, std::size_t line)>;

    explicit GpxReader(RecordSink sink, const FieldLengths& kept = kWholeFields, bool utf8Only = false,
                       const FactLengths& facts = kNoFacts);
    ~GpxReader();
    GpxReader(const GpxReader&) = delete;
    GpxReader& operator=(const GpxReader&) = delete;

    // A waypoint that is no cache but one of a cache's own (a parking place,
    // a stage ...), with its coordinates as record fields (latitude,
    // longitude) and its line; the reader hands on none without this.
    using ChildSink =
        std::function<void(const ChildWaypoint& child, const CacheRecord& place, std::size_t line)>;
    void OnChildren(ChildSink sink);

    // Throw XmlRefusal (and what the sink throws); after that the reader
    // takes nothing more. One document: anything after its root is refused.
    void Feed(std::string_view bytes);
    // All bytes fed so far handed to the parse (see XmlParser::Flush), so
    // that EndsAfterWaypoint may tell of the last of them.
    void Flush();
    void Finish();

    // What tells where a document may be cut (offsets in bytes fed so far):
    // where the root's start tag ends (0 before it), where the root's first
    // child begins and whether it is a <wpt> (0 and false before it), and
    // whether the reader stands in the root with nothing open below it, the
    // last event the end of a <wpt> that ends at fed.
    std::uint64_t RootStartEnd() const;
    std::uint64_t FirstChildStart() const;
    bool FirstChildIsWaypoint() const;
    bool EndsAfterWaypoint(std::uint64_t fed) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

}  // namespace velkor
