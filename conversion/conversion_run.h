#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/cache_facts.h"
#include "conversion/cache_record.h"
#include "conversion/comment_parts.h"
#include "conversion/coordinate.h"
#include "conversion/filter_settings.h"
#include "conversion/line_point.h"
#include "conversion/line_reader.h"
#include "conversion/nearest_selection.h"
#include "conversion/numeric_text.h"
#include "conversion/parsed.h"
#include "conversion/place_circle.h"
#include "conversion/poi_line.h"
#include "conversion/record_fields.h"
#include "conversion/route_corridor.h"
#include "conversion/seen_waypoints.h"
#include "conversion/source_kind.h"

namespace velkor {

class ChildPlaces;
struct ChildWaypoint;

// Records that were neither output nor failed, by the step that left them out.
struct LeftOutCounts {
    std::size_t box = 0;       // outside the location box
    std::size_t type = 0;      // a type that is not kept
    std::size_t status = 0;    // archived, disabled or found, where these are skipped
    std::size_t repeats = 0;   // a waypoint ID already converted
    std::size_t distance = 0;  // too far from the place or the route (tested after the box)
    std::size_t unsolved = 0;  // a mystery not at its solved place, where these are skipped
    std::size_t facts = 0;     // a difficulty, terrain, day or favourite points not chosen
    std::size_t lacking = 0;   // without the fact that such a choice needs
    std::size_t nearest = 0;   // passed every step, but not among the nearest N

    bool Any() const {
        return box + distance + type + status + repeats + unsolved + facts + lacking + nearest != 0;
    }
    LeftOutCounts& operator+=(const LeftOutCounts& other) {
        unsolved += other.unsolved;
        facts += other.facts;
        lacking += other.lacking;
        box += other.box;
        distance += other.distance;
        type += other.type;
        status += other.status;
        repeats += other.repeats;
        nearest += other.nearest;
        return *this;
    }
    bool operator==(const LeftOutCounts&) const = default;
};

// What a run met, to tell the user why it kept nothing.
struct RunTally {
    std::size_t records = 0;    // records read (comment and empty lines aside)
    std::size_t typed = 0;      // of those, records that reached the type step
    std::size_t otherKind = 0;  // of those, type codes that are words of the other dialect
    std::size_t kept = 0;       // output lines made
    std::size_t children = 0;   // a cache's own waypoints read, where they are attached

    RunTally& operator+=(const RunTally& other) {
        records += other.records;
        typed += other.typed;
        otherKind += other.otherKind;
        kept += other.kept;
        children += other.children;
        return *this;
    }
};

struct RunResult {
    std::vector<std::string> OutputLines;
    std::vector<std::string> Categories;  // of each output line
    std::size_t ErrorCount = 0;
    LeftOutCounts LeftOut;
};

// Receives each output line as soon as it is made, with its category: the
// cache's type as its source names it (see CategoryOf), or for a disabled
// cache and a solved mystery their own (kDisabledCategory,
// kSolvedMysteryCategory), for a cache's own waypoint its kind's
// (ChildCategory), and its point. A receiver may take only the line, and
// either or neither of the others; one without the category need not have
// it found.
class LineSink {
public:
    LineSink() = default;
    template <typename Receiver>
    requires std::invocable<Receiver&, std::string_view, std::string_view, LinePoint> LineSink(
        Receiver receiver)
        : receive_(std::move(receiver)) {}
    template <typename Receiver>
    requires(std::invocable<Receiver&, std::string_view, std::string_view> &&
             !std::invocable<Receiver&, std::string_view, std::string_view, LinePoint>)
        LineSink(Receiver receiver)
        : receive_([lineOnly = std::move(receiver)](std::string_view line, std::string_view category,
                                                    LinePoint) mutable { lineOnly(line, category); }) {}
    template <typename Receiver>
    requires std::invocable<Receiver&, std::string_view, LinePoint> LineSink(Receiver receiver)
        : receive_([lineOnly = std::move(receiver)](std::string_view line, std::string_view,
                                                    LinePoint point) mutable { lineOnly(line, point); }),
          wantsCategory_(false) {}
    template <typename Receiver>
    requires(std::invocable<Receiver&, std::string_view> &&
             !std::invocable<Receiver&, std::string_view, std::string_view> &&
             !std::invocable<Receiver&, std::string_view, LinePoint>) LineSink(Receiver receiver)
        : receive_([lineOnly = std::move(receiver)](std::string_view line, std::string_view,
                                                    LinePoint) mutable { lineOnly(line); }),
          wantsCategory_(false) {}

    explicit operator bool() const { return static_cast<bool>(receive_); }
    // False for a receiver that takes only the line: its category need not be found.
    bool WantsCategory() const { return wantsCategory_; }
    void operator()(std::string_view line, std::string_view category, LinePoint point) const {
        receive_(line, category, point);
    }

private:
    std::function<void(std::string_view, std::string_view, LinePoint)> receive_;
    bool wantsCategory_ = true;
};

// The categories of caches a GPX file marks disabled (of any type) and of
// mysteries at their solved place, beside the types' own.
inline constexpr std::string_view kDisabledCategory = "Disabled Cache";
inline constexpr std::string_view kSolvedMysteryCategory = "Solved Mystery";
// The most bytes of a type field a run keeps as the line's category.
inline constexpr std::size_t kCategoryBytes = 64;
// A type field as an output line's category: cut before its first control
// byte (no line break or NUL reaches the formats) and at kCategoryBytes.
std::string_view CategoryOf(std::string_view typeField);
// Receives each failed record: its line number (from 1) and the failure's message.
using FailureSink = std::function<void(std::size_t lineNumber, std::string_view message)>;

// How many bytes of each field (in the order of CacheField) a run with
// these settings can use at most: a reader may keep no more of a field.
// SIZE_MAX where the whole field is used. remembers: the run remembers the
// waypoint IDs it converts (see ConversionRunner).
std::array<std::size_t, kCacheFieldCount> FieldBytesUsed(const FilterSettings& settings,
                                                         bool remembers = false);
// The same for the facts beyond the fields (in the order of CacheFact): 0
// for a fact no step uses.
std::array<std::size_t, kCacheFactCount> FactBytesUsed(const FilterSettings& settings,
                                                       bool remembers = false);

// The selection that chooses and orders the lines of settings that are
// Ranked(); a count that does not read keeps all (the editions refuse it
// before a run).
NearestSelection SelectionFor(const FilterSettings& settings);

// A GPX cache (or, child, a waypoint of its own) that lacks the element or
// attribute a step needs: "Dem Cache GC1 fehlt das Element groundspeak:type";
// waypoint: its code, where it has one.
std::string MissingGpxElementMessage(CacheField field, std::string_view waypoint, bool child);

// One conversion run over the records of a file: an export's bytes, in
// pieces of any size, or its lines one by one, or the records another
// reader found (GPX). Keeps its field list and output buffer across records.
class ConversionRunner {
public:
    // seen: the waypoint IDs already converted into the output; the run adds
    // those it converts (so that an edition knows them for a later run, even
    // one with EachCacheOnce on) and, with EachCacheOnce, leaves out those met
    // again. Without it, a run with EachCacheOnce remembers its own.
    ConversionRunner(std::string_view sourceFileName, const FilterSettings& settings, LineSink sink,
                     FailureSink onFailure = {}, SeenWaypoints* seen = nullptr);
    ConversionRunner(const ConversionRunner&) = delete;
    ConversionRunner& operator=(const ConversionRunner&) = delete;

    // The export's next bytes, split into the lines the input pane would
    // hold (CR LF, a lone CR and a lone LF each end a line; a NUL ends the
    // text). False once a NUL has ended the text: nothing more is wanted.
    bool FeedBytes(std::string_view bytes);
    // Converts the last line where the bytes did not end with a break.
    void Finish();
    // Converts the next input line; a failing record only counts.
    void Feed(std::string_view line);
    // Converts a record that another reader found (GPX), numbered line.
    void FeedRecord(const CacheRecord& record, std::size_t line);
    // Where the settings attach a cache's own waypoints: the kept lines go
    // there instead of to the sink, and so do the waypoints fed (numbered line).
    void HoldFor(ChildPlaces* places) { places_ = places; }
    void FeedChild(const ChildWaypoint& child, const CacheRecord& place, std::size_t line);
    // Reads the records in this dialect whatever the file's name says: a GPX
    // file's are always the GC dialect's.
    void SetSourceKind(SourceKind kind) { kind_ = kind; }
    // Each kept cache's line goes here with its category, waypoint ID and
    // rank, instead of to the line sink or the child places: for settings
    // that are Ranked(), whose lines a NearestSelection chooses and orders
    // (and then hands to the child places, where there are any).
    void RankInto(RankedSink sink) { ranked_ = std::move(sink); }

    std::size_t ErrorCount() const { return errorCount_; }
    const LeftOutCounts& LeftOut() const { return leftOut_; }
    const RunTally& Tally() const { return tally_; }
    // The line of the last record or line fed (an export's lines count
    // records or not).
    std::size_t LinesFed() const { return lineNumber_; }

private:
    // A bound or length text, converted once on first need. A failure is kept
    // and met again at each later need, so it still strikes only the records
    // that reach its step.
    template <typename Value>
    class LazyNumber {
    public:
        explicit LazyNumber(std::string text) : text_(std::move(text)) {}
        // The value, or null when the text does not convert (see Failure()).
        // Inline once converted: some are read for every record. Read is
        // called, never called through a pointer, so that its result's type
        // is complete where its address would be taken (WebAssembly calls a
        // function through a pointer by the type seen there).
        template <Parsed<Value> (*Read)(std::string_view)>
        const Value* Get() {
            return value_ ? &*value_ : Convert<Read>();
        }
        const std::string& Failure() const { return failure_; }
        const std::string& Text() const { return text_; }

    private:
        template <Parsed<Value> (*Read)(std::string_view)>
        const Value* Convert();
        std::string text_;
        std::optional<Value> value_;
        std::string failure_;  // never empty once the text failed
    };

    // Why a record failed; its message is made only for the failure sink.
    struct Failure {
        enum class Kind { None, MissingField, NotADecimal, Overflow, Setting } kind = Kind::None;
        CacheField field{};                    // MissingField
        std::string_view text;                 // NotADecimal
        const std::string* setting = nullptr;  // Setting: a bound's or the length's own failure
    };
    static Failure Missing(CacheField field) { return {Failure::Kind::MissingField, field, {}, nullptr}; }
    std::string MessageOf(const Failure& failure) const;

    // Converts the line at start as Feed would, where the line is a plain
    // record (see SplitPlainRecordAt) and the kPlainRecordWindow bytes from
    // start lie before end: returns where the line ends (its CR, LF or NUL).
    // Null leaves the line to Feed. The line reader's hook.
    const char* FeedPlainAt(const char* start, const char* end);
    // The split line as a record, converted; a failure only counts.
    void ConvertFields();
    void Count(const Failure& failure);

    // The steps of one record, without throwing: bad records are common
    // enough that unwinding for each would cost more than converting it.
    Failure Convert(const CacheRecord& record);
    // Reads the coordinates into coordinates_; sets inside when they lie in the box.
    Failure Locate(const CacheRecord& record, bool& inside);
    // Whether the coordinates read lie near enough to the place and the route.
    Failure Near(bool& near);
    // The kept record's category (see LineSink).
    std::string_view LineCategory(const CacheRecord& record, std::string_view typeCode) const;
    // Whether one of the record's codes on other sites is a repeat.
    bool AnOtherCodeIsSeen(const CacheRecord& record) const;
    // Whether the record's facts are those chosen; lacking: it lacks one that is asked for.
    Failure Chosen(const CacheRecord& record, bool& chosen, bool& lacking);
    // The line with a comment of more than the design's parts.
    std::string_view WriteExtended(const CacheRecord& record, std::string_view waypoint,
                                   std::string_view type, std::string_view size, std::string_view text,
                                   Failure& failure);
    // The comment's parts that are on, failing in this order when one is missing.
    Failure Comment(const CacheRecord& record, std::string_view& waypoint, std::string_view& size,
                    std::string_view& text);

    SourceKind kind_;
    std::array<bool, 7> keep_;  // the keep switches, in the order of the type words, then other types
    std::uint8_t skipped_;      // the CacheStatus bits that leave a record out
    bool eachOnce_;
    SeenWaypoints ownSeen_;                 // where no output's IDs were given
    SeenWaypoints* seen_;                   // null: none are remembered
    bool addWaypoint_, addSize_, addText_;  // comment parts that are on (the type needs no field of its own)
    LineSink sink_;
    FailureSink onFailure_;
    LazyNumber<BoxBound> lonMin_, lonMax_, latMin_, latMax_;
    // Where the box holds a coordinate for sure (the whole world by
    // default), once all four bounds have converted: a coordinate found
    // there by its digits is inside without the four tests.
    bool sureKnown_ = false;
    SureInside sureLongitude_, sureLatitude_;
    LazyNumber<std::int32_t> maxChars_;
    bool nearPlace_;
    LazyNumber<double> nearLatitude_, nearLongitude_;
    std::optional<PlaceCircle> place_;  // once both have converted
    LazyNumber<DistanceLimit> within_;
    std::shared_ptr<const RouteCorridor> along_;
    bool skipUnsolved_;
    bool byFacts_;
    LazyNumber<RatingRange> difficulty_, terrain_;
    LazyNumber<std::uint32_t> placedAfter_;
    LazyNumber<std::int32_t> minFavourites_;
    bool extended_;  // the comment has more than the design's parts
    bool addType_;
    bool addRatings_, addHint_, addMarks_;
    bool hasBudget_;
    LazyNumber<std::int32_t> maxComment_;
    std::string comment_;  // an extended comment, made anew for each record
    PoiLineWriter bareWriter_{false, false, false};
    ChildPlaces* places_ = nullptr;
    bool ranking_;   // the record's rank is measured
    NearRank rank_;  // of the record being converted
    RankedSink ranked_;
    std::size_t fieldLimit_;  // the run reads no field beyond these
    LineReader reader_;
    RecordFields fields_;
    const char* window_ = nullptr;  // fields_.Window() while it converts; null for other records
    CacheRecord record_;
    // Where repeats are left out, a plain line is split one line ahead of
    // its conversion, so that the memory its ID's search reads is fetched
    // while the line before converts: the line split, and whether fields_
    // holds a line yet to convert.
    RecordFields ahead_;
    bool pending_ = false;
    void ConvertPending();
    Coordinate coordinates_[2];  // the record's latitude and longitude
    PoiLineWriter writer_;
    std::size_t lineNumber_ = 0;
    // The record or waypoint a GPX file gave, while it is converted: what it
    // lacks is said as the file's element, not as the export's field.
    const CacheRecord* fromGpx_ = nullptr;
    bool gpxChild_ = false;
    std::size_t errorCount_ = 0;
    LeftOutCounts leftOut_;
    RunTally tally_;
};

// Converts every line of the input in order: "#" lines and empty lines are
// skipped, every other line is a record that is kept, dropped or counted as
// failed. Each output line goes to sink at once and into the result (with
// settings that are Ranked(), the chosen lines once all were read; the
// waypoint IDs of all the run converted are in seen).
RunResult ConversionRun(std::span<const std::string_view> InputLines, std::string_view SourceFileName,
                        const FilterSettings& settings, const LineSink& sink = {},
                        const FailureSink& onFailure = {}, SeenWaypoints* seen = nullptr);

}  // namespace velkor
