/*
 * Reads the routes and track segments of a GPX document as lines of points while its bytes stream
 * in. RouteReader passes each piece to the parser in its Document, whose handlers follow the open
 * elements and add each point to the line opened last. Guarded turns the parser's refusals into
 * RefusedFile with the file's name. Finish closes the parse and moves the lines out, so it comes
 * once, after the last Feed.
 */
#include "input/route_reader.h"

#include <string>
#include <utility>
#include <vector>

#include "conversion/place_circle.h"
#include "input/input_messages.h"
#include "input/refused_file.h"
#include "input/xml_parser.h"

namespace velkor {

namespace {

constexpr std::string_view kGpxNamespaces[] = {"", "http://www.topografix.com/GPX/1/0",
                                               "http://www.topografix.com/GPX/1/1"};

}  // namespace

// The parser is given a reference to this object as its handlers, so a Document must stay at one
// address; RouteReader holds it by pointer.
struct RouteReader::Document : XmlParser::Handlers {
    explicit Document(std::string fileName) : fileName(std::move(fileName)), parser(*this) {}

    std::string fileName;
    XmlParser parser;
    std::string rootSpace;
    // The path of open elements that matter: gpx, rte or trk, trkseg; deeper
    // or other elements are only counted.
    std::vector<std::string> open;
    // Depth inside a subtree that is skipped, 0 outside one. A point with one child runs 1, 2, 1,
    // 0, and only then do elements count again.
    std::size_t passedOver = 0;
    RouteLines lines;
    std::size_t points = 0;

    bool IsGpx(std::string_view space, std::string_view local, std::string_view want) const {
        return space == rootSpace && local == want;
    }

    void StartElement(std::string_view rawName, const char** attributes) override {
        // The parser gives a name in a namespace as the namespace, the byte 1 and the local name;
        // without that byte there is no namespace.
        const std::size_t separator = rawName.find('\x01');
        const std::string_view space =
            separator == std::string_view::npos ? "" : rawName.substr(0, separator);
        const std::string_view local =
            separator == std::string_view::npos ? rawName : rawName.substr(separator + 1);
        if (passedOver > 0) {
            ++passedOver;
            return;
        }
        if (open.empty()) {
            bool known = false;
            for (const std::string_view gpx : kGpxNamespaces) known = known || space == gpx;
            if (local != "gpx" || !known) parser.Refuse("das Wurzelelement ist nicht <gpx>");
            // Elements below must be in the very namespace of the root, so a GPX 1.0 element
            // inside a 1.1 document is passed over.
            rootSpace = space;
            open.emplace_back("gpx");
            return;
        }
        // Refers into open, so it must not be read after an emplace_back, which may move the
        // strings.
        const std::string& parent = open.back();
        const bool gpxName = space == rootSpace;
        if (gpxName && parent == "gpx" && (local == "rte" || local == "trk")) {
            // A route is one line by itself, while a track only opens here and each of its
            // segments adds a line.
            if (local == "rte") lines.emplace_back();
            open.emplace_back(local);
        } else if (gpxName && parent == "trk" && local == "trkseg") {
            lines.emplace_back();
            open.emplace_back(local);
        } else if (gpxName &&
                   ((parent == "rte" && local == "rtept") || (parent == "trkseg" && local == "trkpt"))) {
            // A line is there to take the point: its parent rte or trkseg added one on opening,
            // and neither can nest in the other, as such an element is passed over.
            lines.back().push_back(PointOf(attributes));
            ++points;
            passedOver = 1;
        } else {
            passedOver = 1;
        }
    }

    GeoPoint PointOf(const char** attributes) {
        const char* lat = nullptr;
        const char* lon = nullptr;
        // Names and values alternate, and a null name ends the list.
        for (const char** attribute = attributes; *attribute; attribute += 2) {
            const std::string_view name(attribute[0]);
            if (name == "lat") lat = attribute[1];
            if (name == "lon") lon = attribute[1];
        }
        // The parse stops at a refusal; the point is never used.
        GeoPoint point;
        if (!lat || !lon) {
            parser.Refuse("ein Punkt hat kein lat- oder lon-Attribut");
        } else if (!TryParseLatitude(lat, point.latitude)) {
            parser.Refuse("lat=\"" + Printable(lat) + "\" ist keine Breite");
        } else if (!TryParseLongitude(lon, point.longitude)) {
            parser.Refuse("lon=\"" + Printable(lon) + "\" ist keine L\xE4nge");
        }
        return point;
    }

    // An attribute's UTF-8 in a message: what the code page can show of it.
    static std::string Printable(std::string_view utf8) {
        std::string text(utf8.substr(0, 40));
        for (char& c : text) {
            if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        }
        return text;
    }

    void EndElement() override {
        // Undoes what the matching StartElement did, which either raised passedOver or pushed onto
        // open, never both.
        if (passedOver > 0) {
            --passedOver;
            return;
        }
        open.pop_back();
    }

    void Text(std::string_view) override {}

    template <typename Step>
    void Guarded(const Step& step) {
        try {
            step();
        } catch (const XmlRefusal& refusal) {
            throw RefusedFile(input_messages::NotGpx(fileName, "", refusal));
        }
    }
};

RouteReader::RouteReader(std::string fileName) : document_(std::make_unique<Document>(std::move(fileName))) {}

RouteReader::~RouteReader() = default;

void RouteReader::Feed(std::string_view bytes) {
    document_->Guarded([&] { document_->parser.Feed(bytes); });
}

std::size_t RouteReader::Points() const { return document_->points; }

RouteLines RouteReader::Finish() {
    // Comes before the lines are taken, so a document that breaks off is refused rather than
    // giving the points read until then.
    document_->Guarded([&] { document_->parser.Finish(); });
    RouteLines lines;
    for (std::vector<GeoPoint>& line : document_->lines) {
        // A route or segment without points has left an empty line. One empty rte and a trkseg of
        // 3 points give a single line; if none is left, the file is refused.
        if (!line.empty()) lines.push_back(std::move(line));
    }
    document_->lines.clear();
    if (lines.empty()) throw RefusedFile(input_messages::NoRoute(document_->fileName));
    return lines;
}

RouteLines ReadRouteLines(std::string_view bytes, std::string_view fileName) {
    // Braces, because with parentheses this would declare a function.
    RouteReader reader{std::string(fileName)};
    reader.Feed(bytes);
    return reader.Finish();
}

}  // namespace velkor
