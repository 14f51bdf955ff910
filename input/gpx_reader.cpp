#include "input/gpx_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "conversion/ascii_case.h"
#include "conversion/code_page.h"

namespace velkor {

namespace {

// The root's namespaces: GPX 1.0, 1.1, or none at all.
constexpr std::string_view kGpxNamespaces[] = {"", "http://www.topografix.com/GPX/1/0",
                                               "http://www.topografix.com/GPX/1/1"};
// Groundspeak's cache extension, in each version exporters write.
constexpr std::string_view kCacheNamespaces[] = {"http://www.groundspeak.com/cache/1/0",
                                                 "http://www.groundspeak.com/cache/1/0/1",
                                                 "http://www.groundspeak.com/cache/1/0/2"};

template <std::size_t N>
bool IsOneOf(std::string_view space, const std::string_view (&spaces)[N]) {
    return std::find(std::begin(spaces), std::end(spaces), space) != std::end(spaces);
}

// What an element is to the reader, told by what its parent is and its name.
enum class Role : std::uint8_t { Document, Root, Waypoint, Extensions, Cache, Field, Symbol, Other };

// Which namespace a name of the table must be in.
enum class Space : std::uint8_t { Gpx, AnyCache, ThisCache };

struct Step {
    Role parent;
    Space space;
    std::string_view local;
    Role role;
    CacheField field{};  // of a Field
};

// The paths the reader follows, as /gpx/wpt/groundspeak:cache/groundspeak:name.
constexpr Step kPaths[] = {
    {Role::Root, Space::Gpx, "wpt", Role::Waypoint},
    {Role::Waypoint, Space::Gpx, "name", Role::Field, CacheField::Waypoint},
    {Role::Waypoint, Space::Gpx, "sym", Role::Symbol},
    {Role::Waypoint, Space::Gpx, "extensions", Role::Extensions},
    {Role::Waypoint, Space::AnyCache, "cache", Role::Cache},
    {Role::Extensions, Space::AnyCache, "cache", Role::Cache},
    {Role::Cache, Space::ThisCache, "name", Role::Field, CacheField::Text},
    {Role::Cache, Space::ThisCache, "type", Role::Field, CacheField::Type},
    {Role::Cache, Space::ThisCache, "container", Role::Field, CacheField::Size},
};

struct ElementName {
    std::string_view space, local;
};

// The symbol of a cache its owner's account has found.
constexpr std::string_view kFoundSymbol = "Geocache Found";

// The bits an attribute of the cache element sets: archived="True" and
// available="False", in any ASCII case, as GPX writers write them.
std::uint8_t StatusOf(std::string_view name, std::string_view value) {
    if (name == "archived" && EqualsIgnoringAsciiCase(value, "True")) return kCacheArchived;
    if (name == "available" && EqualsIgnoringAsciiCase(value, "False")) return kCacheDisabled;
    return 0;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

ElementName Split(std::string_view whole) {
    const std::size_t separator = whole.find('\x01');
    if (separator == std::string_view::npos) return {{}, whole};
    return {whole.substr(0, separator), whole.substr(separator + 1)};
}

}  // namespace

struct GpxReader::Document : XmlParser::Handlers {
    Document(RecordSink recordSink, const FieldLengths& keptLengths, bool utf8Only)
        : sink(std::move(recordSink)), kept(keptLengths), parser(*this, utf8Only) {}

    RecordSink sink;
    FieldLengths kept;
    XmlParser parser;

    std::vector<Role> open;  // the roles of the open elements, the innermost last
    std::string rootSpace;
    // The waypoint being read.
    std::size_t waypointLine = 0;
    bool cacheSeen = false;
    std::string cacheSpace;
    std::optional<CacheField> capture;  // the field whose element is open
    bool captureSymbol = false;         // or the waypoint's <sym>
    std::size_t captureDepth = 0;
    std::uint8_t status = 0;  // CacheStatus bits of the waypoint
    bool symbolSeen = false;
    std::string symbol;  // its first bytes: enough to tell kFoundSymbol
    // The waypoint's fields, in the order of CacheField, and the record over them.
    std::array<std::string, kCacheFieldCount> texts;
    std::uint8_t present = 0;
    CacheRecord record;

    bool Has(CacheField field) const { return (present >> static_cast<unsigned>(field)) & 1u; }
    std::string& Start(CacheField field) {
        present |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
        std::string& text = texts[static_cast<std::size_t>(field)];
        text.clear();
        return text;
    }

    // Appends UTF-8 text to a field, in the code page, as far as it is kept.
    void Keep(CacheField field, std::string_view utf8) {
        std::string& text = texts[static_cast<std::size_t>(field)];
        const std::size_t limit = kept[static_cast<std::size_t>(field)];
        if (text.size() >= limit) return;
        const std::size_t from = text.size();
        // A character takes at most four bytes of UTF-8 and one of the code page.
        const std::size_t wanted = limit - from;
        AppendFromUtf8(wanted < utf8.size() / 4 ? utf8.substr(0, wanted * 4) : utf8, text,
                       Unmapped::Question);
        if (text.size() > limit) text.resize(limit);
        // A record's text is one line.
        std::replace_if(
            text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
            [](char c) { return c == '\r' || c == '\n'; }, ' ');
        if (text.size() > XmlParser::kMaxToken) {
            parser.Refuse("ein Text ist l\xE4nger als " + std::to_string(XmlParser::kMaxToken) + " Bytes");
        }
    }

    std::optional<Role> RoleOf(Role parent, const ElementName& name, CacheField& field) const {
        for (const Step& step : kPaths) {
            if (step.parent != parent || step.local != name.local) continue;
            const bool inSpace = step.space == Space::Gpx        ? name.space == rootSpace
                                 : step.space == Space::AnyCache ? IsOneOf(name.space, kCacheNamespaces)
                                                                 : name.space == cacheSpace;
            if (!inSpace) continue;
            field = step.field;
            return step.role;
        }
        return std::nullopt;
    }

    void StartElement(std::string_view rawName, const char** attributes) override {
        // No path leads on from a field or an element the reader passes over
        // (a cache's logs, descriptions and the rest).
        if (capture || captureSymbol ||
            (!open.empty() &&
             (open.back() == Role::Other || open.back() == Role::Field || open.back() == Role::Symbol))) {
            open.push_back(Role::Other);
            return;
        }
        const ElementName name = Split(rawName);
        if (open.empty()) {
            if (name.local != "gpx" || !IsOneOf(name.space, kGpxNamespaces)) {
                parser.Refuse("das Wurzelelement ist nicht <gpx>");
            }
            rootSpace = name.space;
            open.push_back(Role::Root);
            return;
        }
        CacheField field{};
        Role role = RoleOf(open.back(), name, field).value_or(Role::Other);
        if (role == Role::Waypoint) {
            StartWaypoint(attributes);
        } else if (role == Role::Cache) {
            // The first cache element of a waypoint counts.
            if (cacheSeen) {
                role = Role::Other;
            } else {
                cacheSeen = true;
                cacheSpace = name.space;
                for (const char** attribute = attributes; *attribute; attribute += 2)
                    status |= StatusOf(attribute[0], attribute[1]);
            }
        } else if (role == Role::Symbol) {
            // The first <sym> counts, as the first of a field does.
            if (symbolSeen) {
                role = Role::Other;
            } else {
                symbolSeen = captureSymbol = true;
                symbol.clear();
                captureDepth = open.size() + 1;
                parser.WantText(true);
            }
        } else if (role == Role::Field && !Has(field)) {
            Start(field);
            capture = field;
            captureDepth = open.size() + 1;
            parser.WantText(true);
        }
        open.push_back(role);
    }

    void StartWaypoint(const char** attributes) {
        waypointLine = parser.Line();
        present = 0;
        cacheSeen = false;
        status = 0;
        symbolSeen = false;
        for (const char** attribute = attributes; *attribute; attribute += 2) {
            const std::string_view name(attribute[0]);
            const auto field = name == "lat" ? CacheField::Latitude : CacheField::Longitude;
            if (name == "lat" || name == "lon") {
                Start(field);
                Keep(field, attribute[1]);
            }
        }
    }

    void EndElement() override {
        if ((capture || captureSymbol) && open.size() == captureDepth) {
            if (captureSymbol && IsFoundSymbol()) status |= kCacheFound;
            capture.reset();
            captureSymbol = false;
            parser.WantText(false);
        }
        const Role role = open.back();
        open.pop_back();
        if (role == Role::Waypoint && cacheSeen) EndWaypoint();
    }

    // Parking, stages and other waypoints are no caches: only a waypoint
    // with a cache element is handed on.
    void EndWaypoint() {
        CacheRecord::Views views;
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) views[i] = texts[i];
        record.Assign(views, present, status);
        sink(record, waypointLine);
    }

    // The symbol as written, blanks around it aside.
    bool IsFoundSymbol() const {
        if (symbol.size() > kMaxSymbol) return false;
        std::string_view text = symbol;
        while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
        return text == kFoundSymbol;
    }

    void Text(std::string_view utf8) override {
        if (capture) Keep(*capture, utf8);
        // Past kMaxSymbol bytes it is some other symbol: no more is kept.
        if (captureSymbol && symbol.size() <= kMaxSymbol)
            symbol.append(utf8.substr(0, kMaxSymbol + 1 - symbol.size()));
    }
    static constexpr std::size_t kMaxSymbol = 64;
};

GpxReader::GpxReader(RecordSink sink, const FieldLengths& kept, bool utf8Only)
    : document_(std::make_unique<Document>(std::move(sink), kept, utf8Only)) {}

GpxReader::~GpxReader() = default;

void GpxReader::Feed(std::string_view bytes) { document_->parser.Feed(bytes); }

void GpxReader::Finish() { document_->parser.Finish(); }

}  // namespace velkor
