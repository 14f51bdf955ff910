// web/: Velkor in the browser. This is the conversion core's face to the
// page, compiled to WebAssembly: plain C functions over the worker's
// session, the export pieces other workers convert and the route being read.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/category_files.h"
#include "conversion/child_places.h"
#include "conversion/code_page.h"
#include "conversion/conversion_error.h"
#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/error_box_text.h"
#include "conversion/export_piece.h"
#include "conversion/export_record.h"
#include "conversion/line_text.h"
#include "conversion/numeric_text.h"
#include "conversion/output_categories.h"
#include "conversion/output_text.h"
#include "conversion/place_circle.h"
#include "conversion/poi_format.h"
#include "conversion/poi_lines.h"
#include "conversion/record_fields.h"
#include "conversion/route_corridor.h"
#include "conversion/seen_waypoints.h"
#include "conversion/setting_rows.h"
#include "conversion/settings_text.h"
#include "conversion/source_kind.h"
#include "conversion/status_figures.h"
#include "input/append_session.h"
#include "input/refused_file.h"
#include "input/route_reader.h"
#include "io/messages.h"
#include "web/set_archive.h"

namespace {

using namespace velkor;

// The page's output (kept by the page as bytes; here only its append rule
// and figures), and the run under way.
struct Session {
    OutputText output;
    OutputText before;  // the output as the run under way found it
    std::string name;   // of the file the run reads
    std::unique_ptr<AppendSession> append;
    // Where a cache's own waypoints are attached: the file's lines, held
    // until it was read whole.
    std::unique_ptr<ChildPlaces> places;
    LineSink placesSink;
    // Where the nearest N are chosen: over the files of one Append, handed
    // out once the last was read, to sink (or to the places); the output's
    // IDs as the Append found them.
    std::optional<NearestSelection> chosen;
    LineSink chosenSink;
    SeenWaypoints::Mark chosenSeen = 0;
    bool chosenEachOnce = false;
    std::size_t errors = 0;  // of the last run that was not refused
    LeftOutCounts leftOut;   // of the same run
    // Of the Append's files so far (several chosen at once are one Append).
    std::size_t appendErrors = 0;
    LeftOutCounts appendLeftOut;
    SeenWaypoints seen;           // the waypoint IDs the output holds
    OutputCategories categories;  // of the lines the output holds, for Write's formats
    FilterSettings filter;        // of the run under way
    std::string refusal;          // why the file is refused (then the run converts nothing)
    std::string failures;         // "LINE: message\n" of the run under way, not yet taken
    std::vector<double> points;   // longitude, latitude of each output line, for the plot
    // The route Append keeps caches along; it holds its lines for the map.
    std::shared_ptr<const RouteCorridor> route;
    SeenWaypoints::Mark seenBefore = 0;  // the output's IDs as the run found them
    std::size_t categoriesBefore = 0;    // the output's lines' categories as the run found them
    // Several files chosen at once are one Append: the output, its IDs and
    // the figures as the first file found them (see velkor_choice_begin).
    struct Choice {
        OutputText output;
        SeenWaypoints::Mark seen = 0;
        std::size_t errors = 0;
        LeftOutCounts leftOut;
        bool first = true;  // no file of it has begun
        bool last = true;   // the file begun is its last
    };
    std::optional<Choice> choice;
};

// A piece of an export (whole lines) converted alone, by a helper worker
// (see velkor_piece_begin).
std::unique_ptr<PieceConversion>& CurrentPiece() {
    static std::unique_ptr<PieceConversion> piece;
    return piece;
}

// The piece a helper finished last, until its worker has taken it: its
// head (see EncodePieceHead); the piece holds its lines' plot points.
struct FinishedPiece {
    ExportPiece piece;
    std::string head;
    // Each output line's digest (OutputCategories::Digest) and its
    // category's number in names ("name\n" each), made here so that the
    // merging worker notes the categories without the lines.
    std::vector<std::uint64_t> digests;
    std::vector<std::uint32_t> numbers;
    std::string names;
    OutputCategories numbered;  // its names only, for NumberOf
    std::uint32_t named = 0;    // names' count
};
FinishedPiece& LastPiece() {
    static FinishedPiece finished;
    return finished;
}
// The texts of a piece to merge, written here by the converting worker.
// Its output is mostly not: the page keeps the piece's bytes as they came
// from the helper, and this core only counts them (withheld).
struct PieceTexts {
    std::string output, names, waypoints;
    std::vector<std::uint64_t> digests;  // of the output's lines
    std::vector<std::uint32_t> numbers;  // of each line's category in names
    bool withheld = false;
    std::size_t outputSize = 0;
};
PieceTexts& ComingPiece() {
    static PieceTexts texts;
    return texts;
}

// What a velkor_take_ function hands out: where its bytes (or doubles) lie
// and how many. Each function keeps its own, valid until it is called again.
struct Taken {
    const void* data = nullptr;
    std::size_t size = 0;
};

template <typename Buffer>
const Taken* Hand(Taken& taken, const Buffer& buffer) {
    taken = {buffer.data(), buffer.size()};
    return &taken;
}

// A text kept for the page until the same function hands out the next:
// each function has a Kept of its own.
struct Kept {
    Taken taken;
    std::string text;
    const Taken* Hand(std::string made) {
        text = std::move(made);
        return ::Hand(taken, text);
    }
};

Session& Current() {
    static Session session;
    return session;
}

// Starts a run over the file of this name, appending to the output.
void StartRun(Session& session, std::string_view name) {
    SetDecimalSeparator('.');
    session.failures.clear();
    session.refusal.clear();
    session.before = session.output;
    session.seenBefore = session.seen.Checkpoint();
    session.categoriesBefore = session.categories.Count();
    session.name.assign(name);
    session.append.reset();
}

// The output and the caches it knows as the run found them: a refused
// file, or one that could not be read to its end, converts nothing.
void PutBack(Session& session) {
    session.output = session.before;
    session.output.Pending().clear();
    session.points.clear();
    session.failures.clear();
    session.seen.RollBack(session.seenBefore);
    session.categories.RollBack(session.categoriesBefore);
    session.chosen.reset();
}

// A helper's output line made: its digest and category's number (its
// point the piece keeps).
void NoteMade(FinishedPiece& piece, std::string_view line, std::string_view category) {
    piece.digests.push_back(OutputCategories::Digest(line));
    const std::uint32_t number = piece.numbered.NumberOf(category);
    if (number == piece.named) {
        piece.names.append(category).push_back('\n');
        ++piece.named;
    }
    piece.numbers.push_back(number);
}
// A failure as "LINE: MESSAGE" a line, which the page parses back into its list.
void AddFailure(std::string& failures, std::size_t line, std::string_view message) {
    failures += std::to_string(line);
    failures += ": ";
    failures.append(message);
    failures += '\n';
}

// Runs a step of reading; a refused file converts nothing: the output is
// put back as the run found it, and the refusal is kept for the page.
// Returns 1 while the file is read, 0 once it is refused.
template <typename Step>
int Reading(Session& session, const Step& step) {
    if (!session.append || !session.refusal.empty()) return session.refusal.empty();
    try {
        step();
        return 1;
    } catch (const Failure& failure) {
        session.refusal = failure.message();
    }
    PutBack(session);
    return 0;
}

// The file the worker converts, read where the core asks for it: the
// worker may read a File at any offset and wait for it, so an archive is
// read with seeks, never whole. A window of it is kept, for minizip reads
// a few kilobytes at a time. Read as a byte string, not an ArrayBuffer:
// Chromium leaves the buffers of one long synchronous read unreclaimed
// (some 0.6 bytes per byte read), strings it collects as it goes.
EM_JS(double, velkor_read_page_file, (double offset, char* buffer, double size), {
    try {
        const file = Module["velkorFile"];
        const text = new FileReaderSync().readAsBinaryString(file.slice(offset, offset + size));
        const got = text.length;
        for (let i = 0; i < got; ++i) HEAPU8[buffer + i] = text.charCodeAt(i);
        if (Module["velkorFileRead"]) Module["velkorFileRead"](got);
        return got;
    } catch (error) {
        return -1;  // the worker says why, in the program's words
    }
});

// Output is handed to the worker in pieces of about this size while a file
// is read in one call; the worker takes it (velkor_take_output) at once.
constexpr std::size_t kOutputPiece = 4 << 20;
EM_JS(void, velkor_output_piece, (), {
    if (Module["velkorOutputPiece"]) Module["velkorOutputPiece"]();
});

// The browser could not read the file (it vanished or changed); its reason
// stays with the worker.
struct PageFileUnreadable {};

class PageFile : public RandomAccessBytes {
public:
    explicit PageFile(std::uint64_t size) : size_(size), window_(kWindow, '\0') {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        if (offset >= size_) return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
        if (size > kWindow) return ReadFromFile(offset, buffer, size);
        if (offset < start_ || offset + size > start_ + held_) {
            start_ = offset;
            held_ = ReadFromFile(offset, window_.data(), std::min<std::uint64_t>(kWindow, size_ - offset));
        }
        std::memcpy(buffer, window_.data() + (offset - start_), size);
        return size;
    }

private:
    static constexpr std::size_t kWindow = 1 << 20;
    std::size_t ReadFromFile(std::uint64_t offset, char* buffer, std::size_t size) const {
        const double got =
            velkor_read_page_file(static_cast<double>(offset), buffer, static_cast<double>(size));
        // The file is read to the size it had when chosen; less is a change.
        if (got != static_cast<double>(size)) throw PageFileUnreadable{};
        return size;
    }
    std::uint64_t size_;
    mutable std::string window_;
    mutable std::uint64_t start_ = 0;
    mutable std::size_t held_ = 0;
};

// The file Write made last.
// A format's name with this after it asks for the format's set of files.
constexpr std::string_view kSetSuffix = "-set";

std::string& MadeFile() {
    static std::string made;
    return made;
}

// The last leave check's message.
std::string& CheckMessage() {
    static std::string message;
    return message;
}

// A route chosen: its file read in pieces, then indexed in steps, between
// which the worker tells how far it is and may stop; the route in use
// stays until the new one is done.
struct RouteUnderWay {
    std::unique_ptr<RouteReader> reader;
    std::unique_ptr<RouteIndexing> indexing;
};
RouteUnderWay& NewRoute() {
    static RouteUnderWay route;
    return route;
}

// A helper's route: the lines another worker's core read, indexed only
// once a piece needs them (a route may change many times before).
std::optional<RouteLines>& HelpersRoute() {
    static std::optional<RouteLines> lines;
    return lines;
}
// A step of reading it: 1, or 0 with the refusal ready to take
// (velkor_take_message) and the new route dropped.
template <typename Step>
int RouteStep(const Step& step) {
    try {
        step(NewRoute());
        return 1;
    } catch (const Failure& failure) {
        NewRoute() = {};
        CheckMessage() = failure.message();
        return 0;
    }
}

}  // namespace

extern "C" {

// Memory for the page to write into and free again.
EMSCRIPTEN_KEEPALIVE void* velkor_alloc(std::size_t size) { return ::operator new(size == 0 ? 1 : size); }
EMSCRIPTEN_KEEPALIVE void velkor_free(void* pointer) { ::operator delete(pointer); }

// The page names these values as the core does (see app.js): a dialect,
// and what a file is.
enum class PageDialect { None = -1, GC = 0, NC = 1 };
enum class PageInputKind { Undecided = -1, Export = 0, Gpx = 1, Zip = 2 };

EMSCRIPTEN_KEEPALIVE int velkor_source_kind(const char* name, std::size_t size) {
    switch (DetectSourceKind(std::string_view(name, size))) {
        case SourceKind::GC:
            return static_cast<int>(PageDialect::GC);
        case SourceKind::NC:
            return static_cast<int>(PageDialect::NC);
        default:
            return static_cast<int>(PageDialect::None);
    }
}

// The leave checks: 1 when the text passes, else 0 and the message ready to take.
int PassesOrSays(std::string refusal) {
    if (refusal.empty()) return 1;
    CheckMessage() = std::move(refusal);
    return 0;
}
// A box's text by its setting's row (its name, as the box's id).
EMSCRIPTEN_KEEPALIVE int velkor_check_setting(const char* name, std::size_t nameSize, const char* text,
                                              std::size_t size) {
    return PassesOrSays(SettingRefusal(std::string_view(name, nameSize), std::string_view(text, size)));
}
// The settings as a whole, at Append ("name=value" lines, see velkor_take_defaults).
EMSCRIPTEN_KEEPALIVE int velkor_check_settings(const char* settings, std::size_t size) {
    return PassesOrSays(IncompletePlaceRefusal(SettingsFromText(std::string_view(settings, size))));
}

EMSCRIPTEN_KEEPALIVE void velkor_route_begin(const char* name, std::size_t nameSize) {
    NewRoute() = {std::make_unique<RouteReader>(std::string(name, nameSize)), nullptr};
}
EMSCRIPTEN_KEEPALIVE int velkor_route_feed(const char* bytes, std::size_t size) {
    return RouteStep([&](RouteUnderWay& route) { route.reader->Feed(std::string_view(bytes, size)); });
}
// The file was read: indexing begins.
EMSCRIPTEN_KEEPALIVE int velkor_route_read() {
    return RouteStep([](RouteUnderWay& route) {
        route.indexing = std::make_unique<RouteIndexing>(route.reader->Finish());
        route.reader.reset();
    });
}
// Indexes about points more points: 1 once the route is done and in use.
EMSCRIPTEN_KEEPALIVE int velkor_route_index(std::size_t points) {
    RouteUnderWay& route = NewRoute();
    if (!route.indexing->Step(points)) return 0;
    Current().route = route.indexing->Finish();
    route = {};
    return 1;
}
// How far indexing is: the points done and all of them, as two doubles.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_route_progress() {
    static Taken taken;
    static double figures[2];
    const RouteIndexing& indexing = *NewRoute().indexing;
    figures[0] = static_cast<double>(indexing.Done());
    figures[1] = static_cast<double>(indexing.Total());
    taken = {figures, 2};
    return &taken;
}
// Stopped: the route in use stays.
EMSCRIPTEN_KEEPALIVE void velkor_route_abandon() { NewRoute() = {}; }
// A route that another worker's core read, as velkor_take_route gives it.
EMSCRIPTEN_KEEPALIVE void velkor_route_from_points(const double* pairs, std::size_t size) {
    RouteLines lines(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        if (std::isnan(pairs[i])) {
            lines.emplace_back();
        } else {
            lines.back().push_back({pairs[i + 1], pairs[i]});
        }
    }
    HelpersRoute() = std::move(lines);
    Current().route.reset();
}
EMSCRIPTEN_KEEPALIVE void velkor_clear_route() {
    HelpersRoute().reset();
    Current().route.reset();
}
// The route's lines for the map: longitude, latitude pairs (size counts
// doubles), a NaN pair between lines.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_route() {
    static Taken taken;
    static std::vector<double> kept;
    kept.clear();
    const std::shared_ptr<const RouteCorridor>& route = Current().route;
    for (std::size_t line = 0; route && line < route->LineCount(); ++line) {
        if (!kept.empty()) kept.insert(kept.end(), 2, __builtin_nan(""));
        for (const GeoPoint& point : route->Line(line)) {
            kept.push_back(point.longitude);
            kept.push_back(point.latitude);
        }
    }
    return Hand(taken, kept);
}
// The circle of the place's distance for the map, as longitude, latitude
// pairs; none where a text does not read.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_circle(const char* settings, std::size_t size) {
    static Taken taken;
    static std::vector<double> kept;
    kept.clear();
    const FilterSettings read = SettingsFromText(std::string_view(settings, size));
    GeoPoint centre;
    DistanceLimit limit;
    if (TryParseLatitude(read.NearLatitudeText, centre.latitude) &&
        TryParseLongitude(read.NearLongitudeText, centre.longitude) &&
        TryParseDistance(read.WithinText, limit)) {
        for (const GeoPoint& point : CircleOutline(centre, limit.keepBelowMetres, 180)) {
            kept.push_back(point.longitude);
            kept.push_back(point.latitude);
        }
    }
    return Hand(taken, kept);
}
// The geodesic distance in kilometres, for setting the distance on the map.
EMSCRIPTEN_KEEPALIVE double velkor_distance_km(double lat1, double lon1, double lat2, double lon2) {
    return GeodesicDistance({lat1, lon1}, {lat2, lon2}) / 1000;
}

// What the first bytes of a file are; undecided when more bytes are needed
// to tell (complete: there are no more).
EMSCRIPTEN_KEEPALIVE int velkor_input_kind(const char* head, std::size_t size, int complete) {
    const std::optional<InputKind> kind = DetectInputKind(std::string_view(head, size), complete != 0);
    PageInputKind page = PageInputKind::Undecided;
    if (kind)
        page = *kind == InputKind::Export ? PageInputKind::Export
               : *kind == InputKind::Gpx  ? PageInputKind::Gpx
                                          : PageInputKind::Zip;
    return static_cast<int>(page);
}
// How many first bytes at most tell the kind.
EMSCRIPTEN_KEEPALIVE std::size_t velkor_kind_lookahead() { return kKindLookahead; }

// How many lines of an export's first bytes look like records: split, they
// hold a type and two coordinates that read as numbers. The page says "no
// records found" for a file without one instead of showing it. -1 where the
// bytes hold no line the run would take for a record at all (comments and
// empty lines only): nothing can be told from them.
EMSCRIPTEN_KEEPALIVE int velkor_record_lines(const char* head, std::size_t size) {
    int count = 0;
    bool judged = false;
    RecordFields fields;
    ForEachLine(NormalizeLineBreaks(std::string(head, size)), [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        judged = true;
        SplitRecordLine(line, fields);
        double value = 0;
        using export_record::IndexOf;
        if (fields.Count() > IndexOf(CacheField::Type) &&
            TryParseDecimalAsDouble(fields.At(IndexOf(CacheField::Latitude)), value) &&
            TryParseDecimalAsDouble(fields.At(IndexOf(CacheField::Longitude)), value)) {
            ++count;
        }
    });
    return judged ? count : -1;
}

// Starts a run over one file, appending to the page's output.
EMSCRIPTEN_KEEPALIVE void velkor_begin(const char* name, std::size_t nameSize, const char* settings,
                                       std::size_t settingsSize) {
    Session& session = Current();
    StartRun(session, std::string_view(name, nameSize));
    SessionSinks sinks;
    sinks.line = [&session](std::string_view line, std::string_view category, LinePoint point) {
        session.output.AppendLine(line);
        session.categories.Note(line, category);
        // Its plot point as the run had it, not read back from the line.
        session.points.push_back(point.longitude);
        session.points.push_back(point.latitude);
        // A file read whole in one call (see velkor_read_file) hands its
        // output out as it goes, not all of it at the end.
        if (session.output.Pending().size() >= kOutputPiece) velkor_output_piece();
    };
    sinks.failure = [&session](std::string_view entry, std::size_t line, std::string_view message) {
        if (!entry.empty()) session.failures += ReadableFileName(entry) + ":";
        AddFailure(session.failures, line, message);
    };
    // A merged piece's lines at once (their points came with the piece).
    sinks.piece = [&session](ExportPiece& piece) {
        const PieceTexts& texts = ComingPiece();
        // Withheld, the page keeps the bytes (the output ends with a break).
        if (!texts.withheld || !session.output.PassLines(texts.outputSize, piece.outputLines))
            session.output.AppendLines(piece.output, piece.outputLines);
        std::vector<std::uint32_t> numbers;
        for (std::string_view names = texts.names; !names.empty();) {
            const std::size_t end = names.find('\n');
            numbers.push_back(session.categories.NumberOf(names.substr(0, end)));
            names.remove_prefix(std::min(names.size(), end + 1));
        }
        const std::size_t lines = std::min({piece.outputLines, texts.digests.size(), texts.numbers.size()});
        for (std::size_t i = 0; i < lines; ++i) {
            const std::uint32_t number = texts.numbers[i];
            session.categories.NoteNumbered(texts.digests[i], number < numbers.size() ? numbers[number] : 0);
        }
    };
    FilterSettings filter = SettingsFromText(std::string_view(settings, settingsSize));
    filter.Along = session.route;
    session.filter = filter;
    // Several files chosen at once are one choice of the nearest N, as in
    // velkor-convert, and one Append's figures.
    if (!session.choice || session.choice->first) {
        session.chosen.reset();
        session.appendErrors = 0;
        session.appendLeftOut = {};
    }
    if (filter.Ranked()) {
        if (!session.chosen) {
            session.chosen.emplace(SelectionFor(filter));
            session.chosenSeen = session.choice ? session.choice->seen : session.seenBefore;
            session.chosenEachOnce = filter.EachCacheOnce;
        }
        session.chosenSink = sinks.line;
        sinks.ranked = [&session](const RankedLine& line) { session.chosen->Add(line); };
    }
    session.append = std::make_unique<AppendSession>(session.name, session.name, filter, sinks,
                                                     ExportConverterFactory(), &session.seen);
    // Several files chosen at once hold their lines in one place, so that a
    // cache's own waypoints follow it from whichever file they come.
    if (!session.choice || session.choice->first) session.places.reset();
    if (filter.AttachesChildren()) {
        if (!session.places)
            session.places = std::make_unique<ChildPlaces>(filter.WithChildren, filter.ParkingInstead);
        session.append->HoldFor(*session.places);
        // What the session gives to its sinks, it gives when the places let go.
        session.placesSink = sinks.line;
    }
    if (session.choice) session.choice->first = false;
}

namespace {

// The held lines go out once the last file of a choice was read: the
// nearest N first, then each cache with its own waypoints. Returns how many
// the choice of the nearest left out.
std::size_t LetPlacesGo(Session& session) {
    if (session.choice && !session.choice->last) return 0;
    std::size_t leftOut = 0;
    if (session.chosen) {
        HandOutChosen(*session.chosen, session.chosenSink, session.places.get(), &session.seen,
                      session.chosenSeen, session.chosenEachOnce);
        leftOut = session.chosen->LeftOut();
        session.chosen.reset();
    }
    if (session.places) {
        session.places->Finish(session.placesSink);
        session.places.reset();
    }
    return leftOut;
}

// A file read to its end: its figures, and the Append's.
void Finished(Session& session, std::size_t nearestLeftOut) {
    session.errors = session.append->ErrorCount();
    session.leftOut = session.append->LeftOut();
    session.leftOut.nearest += nearestLeftOut;
    session.appendErrors += session.errors;
    session.appendLeftOut += session.leftOut;
}

}  // namespace

// The next bytes of the file, any size. 0 once the file is refused.
EMSCRIPTEN_KEEPALIVE int velkor_feed(const char* bytes, std::size_t size) {
    Session& session = Current();
    return Reading(session, [&] { session.append->Feed(std::string_view(bytes, size)); });
}

EMSCRIPTEN_KEEPALIVE int velkor_finish() {
    Session& session = Current();
    return Reading(session, [&] {
        session.append->Finish();
        const std::size_t nearest = LetPlacesGo(session);
        Finished(session, nearest);
    });
}

// The whole file that the run reads, read where it is needed (see
// PageFile): for an archive, whose directory is at its end. 1 once read,
// 0 once refused, -1 where the browser could not read it (the run then
// converts nothing, as velkor_abandon; the reason is the worker's).
EMSCRIPTEN_KEEPALIVE int velkor_read_file(double size) {
    Session& session = Current();
    try {
        return Reading(session, [&] {
            session.append->Read(PageFile(static_cast<std::uint64_t>(size)));
            const std::size_t nearest = LetPlacesGo(session);
            Finished(session, nearest);
        });
    } catch (const PageFileUnreadable&) {
        PutBack(session);
        session.append.reset();
        return -1;
    }
}

// Several files chosen at once are one Append, as velkor-convert's run over
// them: before the first, the output is marked; where one of them is
// refused or cannot be read, velkor_choice_refused puts back the output,
// its IDs and the figures as the first file found them.
EMSCRIPTEN_KEEPALIVE void velkor_choice_begin() {
    Session& session = Current();
    session.choice =
        Session::Choice{session.output, session.seen.Checkpoint(), session.errors, session.leftOut};
    session.choice->output.Pending().clear();
}
// The next file begun is the choice's last (last: 1).
EMSCRIPTEN_KEEPALIVE void velkor_choice_last(int last) {
    Session& session = Current();
    if (session.choice) session.choice->last = last != 0;
}
EMSCRIPTEN_KEEPALIVE void velkor_choice_refused() {
    Session& session = Current();
    if (!session.choice) return;
    session.output = session.choice->output;
    session.seen.RollBack(session.choice->seen);
    session.errors = session.choice->errors;
    session.leftOut = session.choice->leftOut;
    session.points.clear();
    session.failures.clear();
    session.choice.reset();
    session.places.reset();
    session.chosen.reset();
}

// A large export shared between workers: after velkor_begin, where its
// first bytes (complete: all of it) tell an export and the settings allow
// pieces (see AppendSession::MergeFrom), 1: helpers convert its pieces
// (velkor_piece_begin), which are merged here in input order
// (velkor_merge_piece), and velkor_finish ends the run. 0: read it as usual.
EMSCRIPTEN_KEEPALIVE int velkor_merge_from(const char* head, std::size_t size, int complete) {
    Session& session = Current();
    return session.append && session.append->MergeFrom(std::string_view(head, size), complete != 0) ? 1 : 0;
}
// 1 where a piece's output may stay with the page (withheld, see
// velkor_piece_room): the output ends with a line break, so that the
// piece's bytes follow it as they are.
EMSCRIPTEN_KEEPALIVE int velkor_output_takes_pieces() { return Current().output.PassLines(0, 0) ? 1 : 0; }
// Where the next piece's texts, as velkor_take_piece handed them out, are
// to be written, of these sizes: the output (none where withheld: only
// its size is told), the categories' names, the IDs, the lines' digests
// and their categories' numbers (velkorMergePiece in core_memory.js
// writes them).
struct PieceRoom {
    char *output, *names, *waypoints, *digests, *numbers;
};
EMSCRIPTEN_KEEPALIVE const PieceRoom* velkor_piece_room(double outputSize, int withheld,
                                                        double categoriesSize, double waypointsSize,
                                                        double digestsSize, double numbersSize) {
    static PieceRoom room;
    PieceTexts& texts = ComingPiece();
    texts.withheld = withheld != 0;
    texts.outputSize = static_cast<std::size_t>(outputSize);
    texts.output.resize(texts.withheld ? 0 : texts.outputSize);
    texts.names.resize(static_cast<std::size_t>(categoriesSize));
    texts.waypoints.resize(static_cast<std::size_t>(waypointsSize));
    texts.digests.resize(static_cast<std::size_t>(digestsSize) / sizeof(std::uint64_t));
    texts.numbers.resize(static_cast<std::size_t>(numbersSize) / sizeof(std::uint32_t));
    room = {texts.output.data(), texts.names.data(), texts.waypoints.data(),
            reinterpret_cast<char*>(texts.digests.data()), reinterpret_cast<char*>(texts.numbers.data())};
    return &room;
}
// The next piece in input order: its head, its texts written into the
// room: 0 once a NUL has ended the text (no later piece is wanted).
EMSCRIPTEN_KEEPALIVE int velkor_merge_piece(const char* head, std::size_t size) {
    Session& session = Current();
    PieceTexts& texts = ComingPiece();
    // The lines' categories come as numbers (see sinks.piece), not as the piece's text.
    ExportPiece piece = DecodePiece(std::string_view(head, size), std::move(texts.output), std::string(),
                                    std::move(texts.waypoints), session.filter);
    const int going = session.append && session.append->MergePiece(piece) ? 1 : 0;
    texts = {};
    return going;
}

// Where the export may be cut: the first place from 1 on where a line
// starts in bytes (bytes[0] the byte before it, see LineStartsAt); -1 where none.
EMSCRIPTEN_KEEPALIVE double velkor_first_line_start(const char* bytes, std::size_t size) {
    const std::size_t at = FirstLineStart(std::string_view(bytes, size));
    return at == std::string_view::npos ? -1 : static_cast<double>(at);
}

// A helper's piece of an export (whole lines), converted alone with the
// route the converting worker read (see velkor_route_from_points), of
// this many bytes.
EMSCRIPTEN_KEEPALIVE void velkor_piece_begin(const char* name, std::size_t nameSize, const char* settings,
                                             std::size_t settingsSize, double bytes) {
    SetDecimalSeparator('.');
    FilterSettings filter = SettingsFromText(std::string_view(settings, settingsSize));
    if (HelpersRoute()) {
        Current().route = std::make_shared<const RouteCorridor>(std::move(*HelpersRoute()));
        HelpersRoute().reset();
    }
    filter.Along = Current().route;
    // The IDs it converted, for the output's set; each line's category by
    // number (see FinishedPiece), not as the piece's text.
    FinishedPiece& finished = LastPiece();
    finished.digests.clear();
    finished.numbers.clear();
    finished.names.clear();
    finished.numbered.Clear();
    finished.named = 0;
    // Room for an output as large as the piece (a line is mostly shorter
    // than its record), so that it seldom grows by copying itself.
    std::string output;
    output.reserve(static_cast<std::size_t>(bytes));
    CurrentPiece() = std::make_unique<PieceConversion>(
        std::string_view(name, nameSize), filter, PieceConversion::Wanted{false, true, true, true},
        std::move(output),
        [](std::string_view line, std::string_view category) { NoteMade(LastPiece(), line, category); });
}
// The piece's next bytes; 0 once a NUL has ended the text.
EMSCRIPTEN_KEEPALIVE int velkor_piece_feed(const char* bytes, std::size_t size) {
    return CurrentPiece()->Feed(std::string_view(bytes, size)) ? 1 : 0;
}
// Finishes the piece: what it gave, for velkor_piece_room and
// velkor_merge_piece, read once (velkorPiece in core_memory.js reads it in
// this order): its head, its output, its categories' names and IDs, its
// plot points (size counts doubles), and its lines' digests and category
// numbers (as bytes, see FinishedPiece). Valid until the next piece.
struct PieceTaken {
    Taken head, output, names, waypoints, points, digests, numbers;
};
EMSCRIPTEN_KEEPALIVE const PieceTaken* velkor_take_piece() {
    static PieceTaken taken;
    FinishedPiece& finished = LastPiece();
    finished.piece = CurrentPiece()->Finish();
    CurrentPiece().reset();
    finished.head = EncodePieceHead(finished.piece);
    Hand(taken.head, finished.head);
    Hand(taken.output, finished.piece.output);
    Hand(taken.waypoints, finished.piece.waypoints);
    // Its points as pairs of doubles (size counts doubles).
    static_assert(sizeof(LinePoint) == 2 * sizeof(double));
    taken.points = {finished.piece.points.data(), 2 * finished.piece.points.size()};
    Hand(taken.names, finished.names);
    taken.digests = {finished.digests.data(), finished.digests.size() * sizeof(std::uint64_t)};
    taken.numbers = {finished.numbers.data(), finished.numbers.size() * sizeof(std::uint32_t)};
    return &taken;
}

// The browser could not read the file to its end (it vanished or changed):
// the run converts nothing, as for a refused file.
EMSCRIPTEN_KEEPALIVE void velkor_abandon() {
    Session& session = Current();
    PutBack(session);
    session.append.reset();
}

// The page's notes on the file chosen (io/messages.h), each said after
// the file's name: which is a PageNote; a and b its figures.
enum class PageNote { Gpx, Zip, Export, NoRecords, Files, SeveralFiles, Converted, OutputHolds, ArchiveHead };
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_note(int which, double a, double b) {
    static Kept kept;
    const auto count = static_cast<std::uint64_t>(a < 0 ? 0 : a);
    switch (static_cast<PageNote>(which)) {
        case PageNote::Gpx:
            return kept.Hand(messages::GpxFileNote(count));
        case PageNote::Zip:
            return kept.Hand(messages::ZipFileNote(count));
        case PageNote::Export:  // b: the dialect, -1 none, 0 GC, 1 NC (velkor_source_kind)
            return kept.Hand(messages::ExportFileNote(b == 0 ? "GC" : b == 1 ? "NC" : "", count));
        case PageNote::NoRecords:
            return kept.Hand(messages::NoRecordsNote(count));
        case PageNote::Files:
            return kept.Hand(messages::FilesNote(count));
        case PageNote::SeveralFiles:
            return kept.Hand(std::string(messages::kSeveralFilesNote));
        case PageNote::Converted:
            return kept.Hand(messages::ConvertedNote(count, static_cast<std::uint64_t>(b < 0 ? 0 : b)));
        case PageNote::OutputHolds:
            return kept.Hand(std::string(messages::kOutputHoldsNote));
        case PageNote::ArchiveHead:
            return kept.Hand(std::string(messages::kArchiveHeadNote));
    }
    return kept.Hand(std::string());
}

// A file the browser would not read, in the program's words: it changed or
// went away after it was chosen, or (helperStopped) the helper reading it
// stopped. name: UTF-8.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_unreadable(const char* name, std::size_t size,
                                                         int helperStopped) {
    static Kept kept;
    const Failure failure(
        messages::CannotRead(std::string_view(name, size)),
        std::string(helperStopped ? messages::kHelperStopped : messages::kChangedSinceChosen));
    return kept.Hand(failure.Described());
}

// What a run over an export of this name will say when it keeps nothing,
// told before it: an empty file (empty: 1) holds no record; a name that
// chooses no dialect converts none. Empty otherwise.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_export_warning(const char* name, std::size_t size, int empty) {
    static Kept kept;
    RunTally tally;
    tally.records = empty ? 0 : 1;
    return kept.Hand(
        messages::NothingKeptWarning(tally, DetectSourceKind(std::string_view(name, size)), false).text);
}

// What an Append gave, read by the page once (velkorResult in
// core_memory.js reads it in this order): the status figures, the errors
// of the Append's files so far, what they left out in the summary's words
// (empty: nothing), why the last file kept nothing where it points to a
// mistake (see NothingKeptWarning), and why it was refused (Windows-1252;
// empty mostly). After Clear and a POI file opened: the output's figures.
struct AppendResult {
    double records = 0, size = 0, errors = 0;
    Taken leftOut, warning, refusal;
};
static_assert(offsetof(AppendResult, leftOut) == 24 && sizeof(Taken) == 8, "as velkorResult reads it");
EMSCRIPTEN_KEEPALIVE const AppendResult* velkor_take_result() {
    static AppendResult result;
    static Kept leftOut, warning, refusal;
    const Session& session = Current();
    const bool ran = session.append && session.refusal.empty();
    const StatusFigures figures = ComputeStatusFigures(session.output, ran ? session.errors : 0);
    result.records = static_cast<double>(figures.records);
    result.size = static_cast<double>(figures.size);
    result.errors = ran ? static_cast<double>(session.appendErrors) : 0;
    result.leftOut = *leftOut.Hand(ran ? messages::LeftOutLine(session.appendLeftOut) : std::string());
    result.warning = *warning.Hand(ran ? session.append->Warning().text : std::string());
    result.refusal = *refusal.Hand(session.refusal);
    return &result;
}

// The output bytes made since the last call.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_output() {
    static Taken taken;
    static std::string kept;
    Session& session = Current();
    kept.swap(session.output.Pending());
    session.output.Pending().clear();
    return Hand(taken, kept);
}
// The failures ("LINE: message\n", Windows-1252) found since the last call.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_failures() {
    static Taken taken;
    static std::string kept;
    kept.swap(Current().failures);
    Current().failures.clear();
    return Hand(taken, kept);
}
// The plot points found since the last call: pairs of doubles (size counts doubles).
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_points() {
    static Taken taken;
    static std::vector<double> kept;
    kept.swap(Current().points);
    Current().points.clear();
    return Hand(taken, kept);
}

// The last leave check's message.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_message() {
    static Taken taken;
    return Hand(taken, CheckMessage());
}

// The controls' initial values as "name=value" lines (each name a control's
// id: the four bounds first, lon-min, lon-max, lat-min, lat-max); the page
// sends its settings back in the same form, one byte per character.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_defaults() {
    static Kept kept;
    return kept.Hand(SettingsText(FilterSettings{}));
}

// A message as the error box shows it.
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_shown(const char* message, std::size_t size) {
    static Kept kept;
    return kept.Hand(WithFullStop(std::string_view(message, size)));
}

// 1 where the setting's box lets the typed character through (its code; a
// filtering box takes none beyond the code page's bytes).
EMSCRIPTEN_KEEPALIVE int velkor_setting_takes(const char* name, std::size_t nameSize, int key) {
    const SettingRow* row = SettingRowNamed(std::string_view(name, nameSize));
    if (!row || row->keys == BoxKeys::Any) return 1;
    return key >= 0 && key <= 255 && BoxTakes(row->keys, static_cast<char>(key));
}

// Empties the output; the status figures then read as for an empty pane.
EMSCRIPTEN_KEEPALIVE void velkor_clear_output() {
    Current().output = OutputText();
    Current().append.reset();
    Current().seen.Clear();
    Current().categories.Clear();
    Current().leftOut = {};
}

// Makes a POI file the output (bytes, as read): Append adds to it by the
// output pane's rule, Write saves it with what was added.
EMSCRIPTEN_KEEPALIVE void velkor_continue_output(const char* bytes, std::size_t size) {
    Session& session = Current();
    session.output = OutputText();
    session.output.Continue(std::string_view(bytes, size));
    session.append.reset();
    // Which caches the file holds is not known: none is taken for a repeat,
    // and its lines have no category.
    session.seen.Clear();
    session.categories.Clear();
    session.leftOut = {};
}

// Write's file: the output (bytes, as the page keeps them) as a file of
// the format named (asc, ov2, gpx, csv, gpi), each line with the category
// its Append gave it. 1, the file then ready to take (velkor_take_file), or
// 0 with the message ready to take (velkor_take_message).
EMSCRIPTEN_KEEPALIVE int velkor_make_file(const char* format, std::size_t formatSize, const char* bytes,
                                          std::size_t size) {
    const Session& session = Current();
    // "ov2-set" and the like: the format as a set of files, one zip archive.
    std::string_view name(format, formatSize);
    const bool set = name.ends_with(kSetSuffix);
    if (set) name.remove_suffix(kSetSuffix.size());
    const std::optional<PoiFormat> chosen = PoiFormatNamed(name);
    try {
        if (!chosen) throw ConversionError("Unbekanntes Format " + std::string(format, formatSize));
        const std::string_view text(bytes, size);
        if (set) {
            const std::vector<PoiEntry> entries =
                ReadPoiLines(text, [&session](std::size_t index, std::string_view line) {
                    return session.categories.Of(index, line);
                });
            MadeFile() = SetArchive(WriteCategoryFiles(*chosen, entries, {}));
            return 1;
        }
        if (*chosen == PoiFormat::Asc) {
            MadeFile() = text;  // the output as it is, byte for byte
            return 1;
        }
        const std::vector<PoiEntry> entries =
            ReadPoiLines(text, [&session](std::size_t index, std::string_view line) {
                return session.categories.Of(index, line);
            });
        MadeFile() = WritePoiFile(*chosen, entries, {});
        return 1;
    } catch (const Failure& failure) {
        CheckMessage() = failure.message();
        return 0;
    }
}
// The formats Write offers, one line each: the name, a tab, the entry the
// list shows (the design's own first).
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_formats() {
    static Kept kept;
    std::string lines;
    for (const PoiFormat format : kPoiFormats) {
        lines.append(PoiFormatName(format)).append("\t").append(PoiFormatFilter(format)).append("\n");
    }
    // Then each as a set, downloaded as one zip archive.
    for (const PoiFormat format : kPoiFormats) {
        const std::string filter = PoiSetFilter(format);
        lines.append(PoiFormatName(format)).append(kSetSuffix).append("\t");
        lines.append(filter.substr(0, filter.rfind(" ("))).append(", as a zip archive\n");
    }
    return kept.Hand(std::move(lines));
}
EMSCRIPTEN_KEEPALIVE const Taken* velkor_take_file() {
    static Taken taken;
    return Hand(taken, MadeFile());
}

// A bound's value as the program reads it, for the plot; NaN where the leave
// check refuses the text (the plot shows only what the checks accept).
EMSCRIPTEN_KEEPALIVE double velkor_bound_value(const char* text, std::size_t size) {
    double value = 0;
    return TryParseDecimalAsDouble(std::string_view(text, size), value) ? value : __builtin_nan("");
}

}  // extern "C"
