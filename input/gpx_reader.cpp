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
constexpr std::string_view kCacheNamespaces[] = {
    "http://www.groundspeak.com/cache/1/0", "http://www.groundspeak.com/cache/1/0/1",
    "http://www.groundspeak.com/cache/1/0/2", "http://www.groundspeak.com/cache/1/1"};
// A cache manager's waypoint extension, in each version it has written.
constexpr std::string_view kGsakNamespaces[] = {"http://www.gsak.net/xmlv1/1", "http://www.gsak.net/xmlv1/2",
                                                "http://www.gsak.net/xmlv1/3", "http://www.gsak.net/xmlv1/4",
                                                "http://www.gsak.net/xmlv1/5", "http://www.gsak.net/xmlv1/6"};
// Opencaching's own cache extension.
constexpr std::string_view kOpencachingNamespaces[] = {"https://github.com/opencaching/gpx-extension-v1"};

template <std::size_t N>
bool IsOneOf(std::string_view space, const std::string_view (&spaces)[N]) {
    return std::find(std::begin(spaces), std::end(spaces), space) != std::end(spaces);
}

// What an element is to the reader, told by what its parent is and its name.
enum class Role : std::uint8_t {
    Document,
    Root,
    Waypoint,
    Extensions,
    Cache,
    Field,
    Symbol,
    Manager,      // a cache manager's waypoint extension
    Opencaching,  // opencaching's cache extension
    Fact,
    Correction,  // the posted place of a waypoint moved to a solved one
    WaypointType,
    Parent,  // a manager's name for the cache a waypoint belongs to
    Other
};

// Which namespace a name of the table must be in.
enum class Space : std::uint8_t { Gpx, AnyCache, ThisCache, Manager, Opencaching };

struct Step {
    Role parent;
    Space space;
    std::string_view local;
    Role role;
    CacheField field{};  // of a Field
    CacheFact fact{};    // of a Fact
};

// The paths the reader follows, as /gpx/wpt/groundspeak:cache/groundspeak:name.
constexpr Step kPaths[] = {
    {Role::Root, Space::Gpx, "wpt", Role::Waypoint},
    {Role::Waypoint, Space::Gpx, "name", Role::Field, CacheField::Waypoint},
    {Role::Waypoint, Space::Gpx, "sym", Role::Symbol},
    {Role::Waypoint, Space::Gpx, "type", Role::WaypointType},
    {Role::Waypoint, Space::Gpx, "extensions", Role::Extensions},
    {Role::Waypoint, Space::AnyCache, "cache", Role::Cache},
    {Role::Extensions, Space::AnyCache, "cache", Role::Cache},
    {Role::Cache, Space::ThisCache, "name", Role::Field, CacheField::Text},
    {Role::Cache, Space::ThisCache, "type", Role::Field, CacheField::Type},
    {Role::Cache, Space::ThisCache, "container", Role::Field, CacheField::Size},
    {Role::Cache, Space::ThisCache, "difficulty", Role::Fact, {}, CacheFact::Difficulty},
    {Role::Cache, Space::ThisCache, "terrain", Role::Fact, {}, CacheFact::Terrain},
    {Role::Cache, Space::ThisCache, "encoded_hints", Role::Fact, {}, CacheFact::Hint},
    {Role::Cache, Space::ThisCache, "hints", Role::Fact, {}, CacheFact::Hint},
    {Role::Cache, Space::ThisCache, "owner", Role::Fact, {}, CacheFact::Owner},
    {Role::Waypoint, Space::Gpx, "time", Role::Fact, {}, CacheFact::Placed},
    // Cache managers write their extension into <extensions> or, in GPX 1.0
    // and some apps, straight into the <wpt>.
    {Role::Waypoint, Space::Manager, "wptExtension", Role::Manager},
    {Role::Extensions, Space::Manager, "wptExtension", Role::Manager},
    {Role::Manager, Space::Manager, "LatBeforeCorrect", Role::Correction},
    {Role::Manager, Space::Manager, "LonBeforeCorrect", Role::Correction},
    {Role::Manager, Space::Manager, "FavPoints", Role::Fact, {}, CacheFact::FavPoints},
    {Role::Manager, Space::Manager, "Parent", Role::Parent},
    {Role::Waypoint, Space::Opencaching, "cache", Role::Opencaching},
    {Role::Extensions, Space::Opencaching, "cache", Role::Opencaching},
    {Role::Opencaching, Space::Opencaching, "other_code", Role::Fact, {}, CacheFact::OtherCodes},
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
    Document(RecordSink recordSink, const FieldLengths& keptLengths, bool utf8Only, const FactLengths& facts)
        : sink(std::move(recordSink)), kept(keptLengths), keptFacts(facts), parser(*this, utf8Only) {}

    RecordSink sink;
    ChildSink childSink;
    FieldLengths kept;
    FactLengths keptFacts;
    XmlParser parser;

    std::vector<Role> open;  // the roles of the open elements, the innermost last
    std::string rootSpace;
    // The waypoint being read.
    std::size_t waypointLine = 0;
    bool cacheSeen = false;
    bool managerSeen = false;
    bool opencachingSeen = false;
    std::string cacheSpace;
    // The text being gathered, if any: of a field, a fact, the <sym> or a
    // correction, up to its limit, until the element at captureDepth closes.
    std::string* capture = nullptr;
    std::size_t captureLimit = 0;
    enum class Capture : std::uint8_t { Field, Fact, Symbol, Correction, Short } captureKind{};
    std::size_t captureDepth = 0;
    bool captureBegun = false;  // a fact's text has begun: its leading blanks are behind
    std::uint8_t status = 0;    // CacheStatus bits of the waypoint
    bool symbolSeen = false;
    std::string symbol;  // its first bytes: enough to tell kFoundSymbol
    // The waypoint's fields, in the order of CacheField, and the record over them.
    std::array<std::string, kCacheFieldCount> texts;
    std::uint8_t present = 0;
    // Its facts, in the order of CacheFact.
    std::array<std::string, kCacheFactCount> facts;
    std::uint8_t factsPresent = 0;
    std::string correction;  // a correction's first bytes: enough to tell it is not blank
    // A waypoint's own type ("Waypoint|Parking Area") and a manager's parent
    // code, their first bytes: enough for any type or code there is.
    bool typeSeen = false, parentSeen = false;
    std::string typeText, parent;
    CacheRecord record;
    // Where a document may be cut: see GpxReader.
    std::uint64_t rootStartEnd = 0, firstChildStart = 0, waypointEnd = 0;
    bool firstChildSeen = false, firstChildIsWaypoint = false;

    bool Has(CacheField field) const { return (present >> static_cast<unsigned>(field)) & 1u; }
    bool HasFact(CacheFact fact) const { return (factsPresent >> static_cast<unsigned>(fact)) & 1u; }
    std::string& Start(CacheField field) {
        present |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
        std::string& text = texts[static_cast<std::size_t>(field)];
        text.clear();
        return text;
    }

    // Appends UTF-8 text, in the code page, as far as limit bytes are kept.
    void Keep(std::string& text, std::size_t limit, std::string_view utf8) {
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
    void Keep(CacheField field, std::string_view utf8) {
        Keep(texts[static_cast<std::size_t>(field)], kept[static_cast<std::size_t>(field)], utf8);
    }

    std::optional<Role> RoleOf(Role parent, const ElementName& name, CacheField& field,
                               CacheFact& fact) const {
        for (const Step& step : kPaths) {
            if (step.parent != parent || step.local != name.local) continue;
            bool inSpace = false;
            switch (step.space) {
                case Space::Gpx:
                    inSpace = name.space == rootSpace;
                    break;
                case Space::AnyCache:
                    inSpace = IsOneOf(name.space, kCacheNamespaces);
                    break;
                case Space::ThisCache:
                    inSpace = name.space == cacheSpace;
                    break;
                case Space::Manager:
                    inSpace = IsOneOf(name.space, kGsakNamespaces);
                    break;
                case Space::Opencaching:
                    inSpace = IsOneOf(name.space, kOpencachingNamespaces);
                    break;
            }
            if (!inSpace) continue;
            field = step.field;
            fact = step.fact;
            return step.role;
        }
        return std::nullopt;
    }

    void StartCapture(Capture kind, std::string& text, std::size_t limit) {
        captureKind = kind;
        capture = &text;
        captureLimit = limit;
        captureDepth = open.size() + 1;
        captureBegun = false;
        parser.WantText(true);
    }

    // Whether a role opens an element whose children the reader follows.
    static bool Leads(Role role) {
        return role != Role::Other && role != Role::Field && role != Role::Symbol && role != Role::Fact &&
               role != Role::Correction && role != Role::WaypointType && role != Role::Parent;
    }

    void StartElement(std::string_view rawName, const char** attributes) override {
        // No path leads on from a field or an element the reader passes over
        // (a cache's logs, descriptions and the rest).
        if (capture || (!open.empty() && !Leads(open.back()))) {
            open.push_back(Role::Other);
            return;
        }
        const ElementName name = Split(rawName);
        if (open.empty()) {
            if (name.local != "gpx" || !IsOneOf(name.space, kGpxNamespaces)) {
                parser.Refuse("das Wurzelelement ist nicht <gpx>");
            }
            rootSpace = name.space;
            rootStartEnd = parser.EventEnd();
            open.push_back(Role::Root);
            return;
        }
        CacheField field{};
        CacheFact fact{};
        Role role = RoleOf(open.back(), name, field, fact).value_or(Role::Other);
        if (open.size() == 1 && !firstChildSeen) {
            firstChildSeen = true;
            firstChildStart = parser.EventStart();
            firstChildIsWaypoint = role == Role::Waypoint;
        }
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
        } else if (role == Role::Manager || role == Role::Opencaching) {
            // So is the first of each extension.
            bool& seen = role == Role::Manager ? managerSeen : opencachingSeen;
            if (seen) role = Role::Other;
            seen = true;
        } else if (role == Role::Symbol) {
            // The first <sym> counts, as the first of a field does.
            if (symbolSeen) {
                role = Role::Other;
            } else {
                symbolSeen = true;
                symbol.clear();
                StartCapture(Capture::Symbol, symbol, kMaxSymbol + 1);
            }
        } else if (role == Role::Field && !Has(field)) {
            StartCapture(Capture::Field, Start(field), kept[static_cast<std::size_t>(field)]);
        } else if (role == Role::Fact) {
            StartFact(fact);
        } else if (role == Role::WaypointType || role == Role::Parent) {
            // Only waypoints that are no caches need them, and only the first of each.
            bool& seen = role == Role::WaypointType ? typeSeen : parentSeen;
            if (!childSink || seen) {
                role = Role::Other;
            } else {
                seen = true;
                std::string& text = role == Role::WaypointType ? typeText : parent;
                text.clear();
                StartCapture(Capture::Short, text, kMaxSymbol);
            }
        } else if (role == Role::Correction && !(status & kCacheCorrected)) {
            correction.clear();
            StartCapture(Capture::Correction, correction, kMaxSymbol);
        }
        open.push_back(role);
    }

    // The first element of a fact counts; the other sites' codes are all kept.
    void StartFact(CacheFact fact) {
        const std::size_t limit = keptFacts[static_cast<std::size_t>(fact)];
        if (limit == 0) return;
        std::string& text = facts[static_cast<std::size_t>(fact)];
        if (!HasFact(fact)) {
            factsPresent |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(fact));
            text.clear();
        } else if (fact != CacheFact::OtherCodes) {
            return;
        } else if (!text.empty() && text.size() < limit) {
            text += ' ';
        }
        StartCapture(Capture::Fact, text, limit);
    }

    void StartWaypoint(const char** attributes) {
        waypointLine = parser.Line();
        present = 0;
        factsPresent = 0;
        cacheSeen = managerSeen = opencachingSeen = false;
        status = 0;
        symbolSeen = typeSeen = parentSeen = false;
        typeText.clear();
        parent.clear();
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
        if (capture && open.size() == captureDepth) EndCapture();
        const Role role = open.back();
        open.pop_back();
        if (role == Role::Waypoint && open.size() == 1) waypointEnd = parser.EventEnd();
        if (role == Role::Waypoint && cacheSeen) EndWaypoint();
        if (role == Role::Waypoint && !cacheSeen && childSink) EndChild();
    }

    void EndCapture() {
        switch (captureKind) {
            case Capture::Symbol:
                if (IsFoundSymbol()) status |= kCacheFound;
                break;
            case Capture::Correction:
                if (!Trimmed(correction).empty()) status |= kCacheCorrected;
                break;
            case Capture::Fact: {
                // Blanks around a fact's text are the file's layout, not the fact.
                std::string& text = *capture;
                const std::size_t end = text.find_last_not_of(" \t");
                text.resize(end == std::string::npos ? 0 : end + 1);
                break;
            }
            case Capture::Field:
            case Capture::Short:
                break;
        }
        capture = nullptr;
        parser.WantText(false);
    }

    // Parking, stages and other waypoints are no caches: only a waypoint
    // with a cache element is handed on.
    void EndWaypoint() {
        CacheRecord::Views views;
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) views[i] = texts[i];
        record.Assign(views, present, status);
        if (factsPresent != 0) {
            CacheRecord::Facts kept;
            for (std::size_t i = 0; i < kCacheFactCount; ++i) kept[i] = facts[i];
            record.AssignFacts(kept, factsPresent);
        }
        sink(record, waypointLine);
    }

    // A waypoint of a cache's own: told by its type, or by its symbol.
    void EndChild() {
        std::optional<ChildKind> kind = ChildKindOf(typeText);
        if (!kind && symbolSeen && symbol.size() <= kMaxSymbol) kind = ChildKindOf(symbol);
        if (!kind) return;
        CacheRecord::Views views;
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) views[i] = texts[i];
        record.Assign(views, present, status);
        const std::string_view code =
            Has(CacheField::Waypoint)
                ? std::string_view(texts[static_cast<std::size_t>(CacheField::Waypoint)])
                : std::string_view{};
        childSink(ChildWaypoint{*kind, code, parent}, record, waypointLine);
    }

    static std::string_view Trimmed(std::string_view text) {
        while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
        return text;
    }

    // The symbol as written, blanks around it aside.
    bool IsFoundSymbol() const { return symbol.size() <= kMaxSymbol && Trimmed(symbol) == kFoundSymbol; }

    void Text(std::string_view utf8) override {
        if (!capture) return;
        switch (captureKind) {
            case Capture::Field:
            case Capture::Fact: {
                std::string& text = *capture;
                // A fact's leading blanks are layout: they take no room.
                if (captureKind == Capture::Fact && !captureBegun) {
                    while (!utf8.empty() && IsXmlBlank(utf8.front())) utf8.remove_prefix(1);
                    captureBegun = !utf8.empty();
                }
                Keep(text, captureLimit, utf8);
                break;
            }
            case Capture::Symbol:
            case Capture::Correction:
            case Capture::Short:
                // Past the limit it is something else: no more is kept.
                if (capture->size() < captureLimit)
                    capture->append(utf8.substr(0, captureLimit - capture->size()));
                break;
        }
    }
    static constexpr std::size_t kMaxSymbol = 64;
};

GpxReader::GpxReader(RecordSink sink, const FieldLengths& kept, bool utf8Only, const FactLengths& facts)
    : document_(std::make_unique<Document>(std::move(sink), kept, utf8Only, facts)) {}

GpxReader::~GpxReader() = default;

void GpxReader::OnChildren(ChildSink sink) { document_->childSink = std::move(sink); }

void GpxReader::Feed(std::string_view bytes) { document_->parser.Feed(bytes); }

void GpxReader::Flush() { document_->parser.Flush(); }

void GpxReader::Finish() { document_->parser.Finish(); }

std::uint64_t GpxReader::RootStartEnd() const { return document_->rootStartEnd; }

std::uint64_t GpxReader::FirstChildStart() const { return document_->firstChildStart; }

bool GpxReader::FirstChildIsWaypoint() const { return document_->firstChildIsWaypoint; }

bool GpxReader::EndsAfterWaypoint(std::uint64_t fed) const {
    const Document& document = *document_;
    return document.open.size() == 1 && !document.capture && document.waypointEnd == fed && fed > 0;
}

}  // namespace velkor
