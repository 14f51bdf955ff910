#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "conversion/cache_record.h"

namespace velkor {

// A GPX text the reader refuses: malformed XML, an encoding it does not
// read, a document type declaration, a root that is no <gpx>. what() is
// "Zeile L, Spalte C: reason" (the column counted in bytes from 1).
class GpxError : public std::runtime_error {
public:
    GpxError(std::size_t line, std::size_t column, const std::string& reason);
    // The file of an archive that holds the text, where there is one.
    const std::string& Entry() const { return entry_; }
    GpxError& InEntry(std::string entry) {
        entry_ = std::move(entry);
        return *this;
    }

private:
    std::string entry_;
};

// The caches of GPX text as cache records, streamed: bytes in, in pieces of
// any size, and each cache handed on as soon as its <wpt> closes. A cache is
// a <wpt> of the root <gpx> that holds a Groundspeak cache element (directly
// or in its <extensions>); its fields are the cache's name, the lat and lon
// attributes, the cache's type and container and the waypoint's own name,
// each in the program's code page. A field the waypoint lacks is missing.
//
// Several documents may follow one another (the files of a pocket query, as
// the window shows them): a new XML declaration or root element after the
// root has closed starts the next, and lines count on through all of them.
class GpxReader {
public:
    // record is valid only during the call; line is that of its <wpt> tag.
    using RecordSink = std::function<void(const CacheRecord& record, std::size_t line)>;

    explicit GpxReader(RecordSink sink);
    ~GpxReader();
    GpxReader(const GpxReader&) = delete;
    GpxReader& operator=(const GpxReader&) = delete;

    // Throws GpxError; after that the reader takes nothing more.
    void Feed(std::string_view bytes);
    // Ends the document; the next Feed starts a new one on the next line.
    void Finish();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

}  // namespace velkor
