#include "conversion/gpx_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "conversion/ascii_case.h"
#include "conversion/code_page.h"

namespace velkor {

namespace {

// Between an element's namespace and its local name in what expat reports;
// no namespace name can hold it (XML 1.0 has no such character).
constexpr XML_Char kSeparator = '\x01';

// The root's namespaces: GPX 1.0, 1.1, or none at all.
constexpr std::string_view kGpxNamespaces[] = {"", "http://www.topografix.com/GPX/1/0",
                                               "http://www.topografix.com/GPX/1/1"};
// Groundspeak's cache extension, in each version exporters write.
constexpr std::string_view kCacheNamespaces[] = {"http://www.groundspeak.com/cache/1/0",
                                                 "http://www.groundspeak.com/cache/1/0/1",
                                                 "http://www.groundspeak.com/cache/1/0/2"};

// Pieces handed to expat at most (it counts a piece's length in an int).
constexpr std::size_t kMaxPiece = std::size_t{1} << 24;
// Bytes kept after the root's end, for the declaration of a next document
// that is split across pieces; longer than any real declaration.
constexpr std::size_t kEpilogKept = 4096;

struct ElementName {
    std::string_view space, local;
};

ElementName Split(const XML_Char* name) {
    const std::string_view whole(name);
    const std::size_t separator = whole.find(kSeparator);
    if (separator == std::string_view::npos) return {{}, whole};
    return {whole.substr(0, separator), whole.substr(separator + 1)};
}

template <std::size_t N>
bool IsOneOf(std::string_view space, const std::string_view (&spaces)[N]) {
    return std::find(std::begin(spaces), std::end(spaces), space) != std::end(spaces);
}

// Appends text as expat reports it (UTF-8) in the code page: "?" for a
// character the code page lacks, a blank for a line break (a record's text
// is one line).
void AppendInCodePage(std::string_view utf8, std::string& out) {
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8.front());
        if (lead < 0x80) {
            out += lead == '\r' || lead == '\n' ? ' ' : static_cast<char>(lead);
            utf8.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        std::size_t length = Utf8SequenceLength(utf8, codePoint);
        char byte = '?';
        if (length == 0 || !CodePageByteOf(codePoint, byte)) byte = '?';
        out += byte;
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
}

// Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; Windows-1252,
// the code page of exports, is taught here. Any other is refused.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string_view encoding(name);
    if (!EqualsIgnoringAsciiCase(encoding, "windows-1252") && !EqualsIgnoringAsciiCase(encoding, "cp1252")) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = static_cast<int>(CodePointOf(static_cast<unsigned char>(byte)));
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

GpxError::GpxError(std::size_t line, std::size_t column, const std::string& reason)
    : std::runtime_error("Zeile " + std::to_string(line) + ", Spalte " + std::to_string(column) + ": " +
                         reason) {}

struct GpxReader::Parser {
    explicit Parser(RecordSink recordSink) : sink(std::move(recordSink)) {
        xml = XML_ParserCreateNS(nullptr, kSeparator);
        if (!xml) throw std::bad_alloc();
    }
    ~Parser() { XML_ParserFree(xml); }

    RecordSink sink;
    XML_Parser xml = nullptr;
    bool open = false;  // a document has begun and not been finished

    // Where the parse stands in the document.
    std::size_t depth = 0;
    std::string rootSpace;
    bool rootClosed = false;
    // The waypoint being read.
    bool inWaypoint = false;
    std::size_t waypointLine = 0;
    std::size_t extensionsDepth = 0;  // of the waypoint's <extensions> while inside it
    bool cacheSeen = false;
    std::size_t cacheDepth = 0;  // of the cache element while inside it
    std::string cacheSpace;
    std::string* capture = nullptr;  // the field whose element is open
    std::size_t captureDepth = 0;
    // The waypoint's fields, in the order of CacheField, and the record over them.
    std::array<std::string, kCacheFieldCount> texts;
    std::uint8_t present = 0;
    std::array<std::string_view, CacheRecord::kSlotCount> slots;
    CacheRecord record;

    // Why a handler stopped the parse, and where.
    std::string refusal;
    std::size_t refusalLine = 0, refusalColumn = 0;
    std::exception_ptr sinkFailure;

    // Lines of the documents before this one.
    std::size_t linesBefore = 0;
    char lastByte = '\n';
    // Bytes given to this document before the current piece; where its root
    // ended; the bytes after that end (its last kEpilogKept) and their offset.
    std::uint64_t fedBefore = 0;
    std::uint64_t rootEnd = 0;
    std::string epilog;
    std::uint64_t epilogStart = 0;

    void Begin() {
        XML_ParserReset(xml, nullptr);
        XML_SetUserData(xml, this);
        XML_SetElementHandler(xml, OnStart, OnEnd);
        XML_SetCharacterDataHandler(xml, OnText);
        XML_SetStartDoctypeDeclHandler(xml, OnDoctype);
        XML_SetUnknownEncodingHandler(xml, OnUnknownEncoding, nullptr);
        // No external entity or DTD is ever read.
        XML_SetParamEntityParsing(xml, XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef __EMSCRIPTEN__
        // The page has no /dev/urandom for expat's hash salt; the browser's
        // random numbers serve (the salt only makes crafted collisions hard).
        XML_SetHashSalt(xml, static_cast<unsigned long>(emscripten_random() * 4294967295.0) | 1u);
#endif
        open = true;
        depth = 0;
        rootSpace.clear();
        rootClosed = false;
        inWaypoint = false;
        capture = nullptr;
        refusal.clear();
        fedBefore = rootEnd = epilogStart = 0;
        epilog.clear();
    }

    std::size_t Line() const { return linesBefore + static_cast<std::size_t>(XML_GetCurrentLineNumber(xml)); }
    std::size_t Column() const { return static_cast<std::size_t>(XML_GetCurrentColumnNumber(xml)) + 1; }

    void Refuse(std::string reason) {
        refusal = std::move(reason);
        refusalLine = Line();
        refusalColumn = Column();
        XML_StopParser(xml, XML_FALSE);
    }

    bool Has(CacheField field) const { return (present >> static_cast<unsigned>(field)) & 1u; }
    std::string& Start(CacheField field) {
        present |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
        std::string& text = texts[static_cast<std::size_t>(field)];
        text.clear();
        return text;
    }
    void Capture(CacheField field) {
        if (Has(field)) return;  // the first element of a name counts
        capture = &Start(field);
        captureDepth = depth;
    }

    void StartWaypoint(const XML_Char** attributes) {
        inWaypoint = true;
        waypointLine = Line();
        present = 0;
        cacheSeen = false;
        extensionsDepth = cacheDepth = 0;
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
            const std::string_view name(attribute[0]);
            if (name == "lat") AppendInCodePage(attribute[1], Start(CacheField::Latitude));
            if (name == "lon") AppendInCodePage(attribute[1], Start(CacheField::Longitude));
        }
    }

    void EndWaypoint() {
        inWaypoint = false;
        if (!cacheSeen) return;  // parking, stages and other waypoints are no caches
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) slots[CacheRecord::kSlot[i]] = texts[i];
        record.Assign(slots.data(), present);
        // An exception must not cross expat's C frames: it is kept, the
        // parse stopped, and it is thrown again once expat has returned.
        try {
            sink(record, waypointLine);
        } catch (...) {
            sinkFailure = std::current_exception();
            XML_StopParser(xml, XML_FALSE);
        }
    }

    void StartElement(const XML_Char* rawName, const XML_Char** attributes) {
        ++depth;
        const ElementName name = Split(rawName);
        if (depth == 1) {
            if (name.local != "gpx" || !IsOneOf(name.space, kGpxNamespaces)) {
                Refuse("das Wurzelelement ist nicht <gpx>");
                return;
            }
            rootSpace = name.space;
            return;
        }
        if (depth == 2) {
            if (name.space == rootSpace && name.local == "wpt") StartWaypoint(attributes);
            return;
        }
        if (!inWaypoint || capture) return;
        const bool cache = !cacheSeen && name.local == "cache" && IsOneOf(name.space, kCacheNamespaces);
        if (depth == 3) {
            if (name.space == rootSpace && name.local == "name") {
                Capture(CacheField::Waypoint);
            } else if (name.space == rootSpace && name.local == "extensions") {
                extensionsDepth = depth;
            } else if (cache) {
                EnterCache(name.space);
            }
        } else if (depth == 4 && extensionsDepth == 3 && cache) {
            EnterCache(name.space);
        } else if (cacheDepth != 0 && depth == cacheDepth + 1 && name.space == cacheSpace) {
            if (name.local == "name") Capture(CacheField::Text);
            if (name.local == "type") Capture(CacheField::Type);
            if (name.local == "container") Capture(CacheField::Size);
        }
    }

    void EnterCache(std::string_view space) {
        cacheSeen = true;
        cacheDepth = depth;
        cacheSpace = space;
    }

    void EndElement() {
        if (capture && depth == captureDepth) capture = nullptr;
        if (depth == cacheDepth) cacheDepth = 0;
        if (depth == extensionsDepth) extensionsDepth = 0;
        if (depth == 2 && inWaypoint) EndWaypoint();
        if (depth == 1) {
            rootClosed = true;
            rootEnd = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(xml)) +
                      static_cast<std::uint64_t>(XML_GetCurrentByteCount(xml));
        }
        --depth;
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Parser*>(self)->StartElement(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char*) { static_cast<Parser*>(self)->EndElement(); }
    static void OnText(void* self, const XML_Char* text, int length) {
        auto& parser = *static_cast<Parser*>(self);
        if (parser.capture) AppendInCodePage({text, static_cast<std::size_t>(length)}, *parser.capture);
    }
    // No real GPX has a document type, and refusing every one closes the
    // door on entity expansion and external entities at once.
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Parser*>(self)->Refuse("eine Dokumenttypdeklaration ist nicht erlaubt");
    }

    // The bytes after the root's end that this piece adds.
    void KeepEpilog(std::string_view piece) {
        const std::uint64_t pieceEnd = fedBefore + piece.size();
        if (!rootClosed || rootEnd >= pieceEnd) return;
        if (epilog.empty()) epilogStart = std::max(rootEnd, fedBefore);
        epilog.append(piece.substr(static_cast<std::size_t>(epilogStart + epilog.size() - fedBefore)));
        if (epilog.size() > kEpilogKept) {
            const std::size_t drop = epilog.size() - kEpilogKept;
            epilog.erase(0, drop);
            epilogStart += drop;
        }
    }

    // After a failed parse of piece: true when the failure is the start of a
    // next document, which then has been parsed from there on.
    bool NextDocument(std::string_view piece, bool final) {
        const XML_Error code = XML_GetErrorCode(xml);
        if (!rootClosed || (code != XML_ERROR_MISPLACED_XML_PI && code != XML_ERROR_JUNK_AFTER_DOC_ELEMENT)) {
            return false;
        }
        const auto at = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(xml));
        std::string rest;
        if (at >= fedBefore) {
            rest = piece.substr(static_cast<std::size_t>(at - fedBefore));
        } else if (at >= epilogStart && at - epilogStart <= epilog.size()) {
            rest = epilog.substr(static_cast<std::size_t>(at - epilogStart));
            rest += piece;
        }
        if (rest.empty() || rest.front() != '<') return false;
        linesBefore = Line() - 1;
        Begin();
        Parse(rest, final);
        return true;
    }

    void Parse(std::string_view piece, bool final) {
        if (!open) Begin();
        const XML_Status status = XML_Parse(xml, piece.data(), static_cast<int>(piece.size()), final);
        if (sinkFailure) std::rethrow_exception(std::exchange(sinkFailure, nullptr));
        if (status != XML_STATUS_OK) {
            if (!refusal.empty()) throw GpxError(refusalLine, refusalColumn, refusal);
            if (NextDocument(piece, final)) return;
            throw GpxError(Line(), Column(), XML_ErrorString(XML_GetErrorCode(xml)));
        }
        KeepEpilog(piece);
        fedBefore += piece.size();
        if (!piece.empty()) lastByte = piece.back();
    }
};

GpxReader::GpxReader(RecordSink sink) : parser_(std::make_unique<Parser>(std::move(sink))) {}

GpxReader::~GpxReader() = default;

void GpxReader::Feed(std::string_view bytes) {
    do {
        const std::string_view piece = bytes.substr(0, kMaxPiece);
        parser_->Parse(piece, false);
        bytes.remove_prefix(piece.size());
    } while (!bytes.empty());
}

void GpxReader::Finish() {
    Parser& parser = *parser_;
    parser.Parse({}, true);
    // The next document starts on the line after this one's last.
    const bool endsWithBreak = parser.lastByte == '\n' || parser.lastByte == '\r';
    parser.linesBefore = parser.Line() - (endsWithBreak ? 1 : 0);
    parser.lastByte = '\n';
    parser.open = false;
}

}  // namespace velkor
