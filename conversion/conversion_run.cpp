/*
 * Turns cache records into POI lines, one record at a time. Bytes enter through FeedBytes, single
 * lines through Feed and GPX caches through FeedRecord; all meet in Convert, which drops unwanted
 * caches, builds the comment and hands the line to the ranking, to the held child places or to the
 * sink. Locate has to run before Near and before a line is written, because these read the
 * coordinates it leaves in shared members. A failure travels back as a value, and Count turns it
 * into a counted message. ConversionRun wraps a runner for a list of lines and collects the
 * result.
 */
#include "conversion/conversion_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "conversion/byte_scan.h"
#include "conversion/child_places.h"
#include "conversion/conversion_error.h"
#include "conversion/export_record.h"
#include "conversion/setting_rows.h"

namespace velkor {

namespace {

// The type words' four bytes as one number each, compared at once (the
// bytes in memory order, so the same on every platform).
using TypeCodes = std::array<std::uint32_t, 6>;

// The word needs at least four characters. The shift follows the platform's byte order so that the
// number equals what memcpy reads in TypeIndex: on a little-endian machine "Trad" is 0x64617254,
// with the T in the lowest byte.
constexpr std::uint32_t CodeOf(std::string_view word) {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<std::uint32_t>(static_cast<unsigned char>(word[static_cast<std::size_t>(i)]));
        code |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return code;
}

// In the order of the keep switches: traditional, multi, webcam, event, virtual, unknown.
constexpr TypeCodes kGcTypeCodes{CodeOf("Trad"), CodeOf("Mult"), CodeOf("Webc"),
                                 CodeOf("Even"), CodeOf("Virt"), CodeOf("Unkn")};
// Each word sits at the same position as its GC counterpart, so that one index into the keep
// switches serves both kinds. The comparison is case-sensitive, which is what tells "mult" from
// "Mult".
constexpr TypeCodes kNcTypeCodes{CodeOf("norm"), CodeOf("mult"), CodeOf("webc"),
                                 CodeOf("even"), CodeOf("virt"), CodeOf("unkn")};
// One past the last word, and at the same time the position of the KeepOther switch in keep_.
constexpr std::size_t kNoType = 6;

// The first n bytes of text, or all of it: substr without its check for a
// start beyond the end, which keeps it from being inlined.
std::string_view Prefix(std::string_view text, std::size_t n) {
    return {text.data(), std::min(text.size(), n)};
}

std::string_view FirstFour(std::string_view field) { return Prefix(field, 4); }

// Which type word typeCode is, or kNoType. All six are compared at once:
// a search that stops at the type's word would mispredict its end as the
// types of the records change.
std::size_t TypeIndex(std::string_view typeCode, const TypeCodes& codes) {
    // A shorter code would make the copy below read past its end. Longer fields are already cut by
    // FirstFour.
    if (typeCode.size() != 4) return kNoType;
    std::uint32_t code;
    std::memcpy(&code, typeCode.data(), 4);
    // Bit 6 is set in advance, so that counting the trailing zeros gives kNoType when no word
    // matches. A match sets a lower bit, which is found first: "Webc" in the GC table gives binary
    // 1000100 and so 2.
    unsigned hits = 1u << kNoType;
    for (std::size_t i = 0; i < codes.size(); ++i) hits |= static_cast<unsigned>(codes[i] == code) << i;
    return static_cast<std::size_t>(std::countr_zero(hits));
}

// The type words of a mystery: the unknown type's, and the name newer
// files give it.
bool IsMysteryType(std::string_view typeCode, SourceKind kind) {
    return kind == SourceKind::NC ? typeCode == "unkn" : typeCode == "Unkn" || typeCode == "Myst";
}

// Each of the blank-separated codes the cache has on other sites.
template <typename Visit>
void ForEachOtherCode(const CacheRecord& record, Visit visit) {
    std::string_view codes = record.Fact(CacheFact::OtherCodes);
    while (!codes.empty()) {
        // The last code has no blank after it, so the end is capped at the length, and so is the
        // step past the blank. Blanks in a row give an empty piece, which is not visited.
        const std::size_t end = std::min(codes.find(' '), codes.size());
        if (end != 0) visit(codes.substr(0, end));
        codes.remove_prefix(std::min(end + 1, codes.size()));
    }
}

// Whether a run reads the waypoint: for the comment, or to know a cache again.
bool ReadsWaypoint(const FilterSettings& settings, bool remembers) {
    // remembers says that the caller passed a table of seen IDs. Attached waypoints need the ID
    // too, as it is what ties them to their cache.
    return settings.AddWaypointId || settings.EachCacheOnce || remembers || settings.AttachesChildren();
}

}  // namespace

// Ends at the first control byte or at kCategoryBytes, whichever comes first; "Multi" followed by
// a tab gives "Multi". The cast matters where char is signed: bytes from 0x80 up would be negative
// and end the category too early.
std::string_view CategoryOf(std::string_view typeField) {
    std::size_t end = 0;
    while (end < typeField.size() && end < kCategoryBytes &&
           static_cast<unsigned char>(typeField[end]) >= ' ')
        ++end;
    return typeField.substr(0, end);
}

// Tells how many leading bytes of each field a run can use: 0 for none, SIZE_MAX for the whole
// field. A conversion step that comes to read more of a field needs its count here raised as well.
std::array<std::size_t, kCacheFieldCount> FieldBytesUsed(const FilterSettings& settings, bool remembers) {
    // The text up to the length setting (none where it does not convert), the
    // type as far as a category takes it, the size's first four bytes; a coordinate and the
    // waypoint whole.
    std::int32_t maxChars = 0;
    // Stays 0 for a length that does not convert. That failure is not reported here: Comment
    // converts the setting itself and reports it for a record that gets that far.
    std::size_t text = 0;
    if (settings.AddText && TryParseInteger(settings.MaxCharsText, maxChars) && maxChars > 0) {
        text = static_cast<std::size_t>(maxChars);
    }
    std::array<std::size_t, kCacheFieldCount> used{};
    used[static_cast<std::size_t>(CacheField::Text)] = text;
    used[static_cast<std::size_t>(CacheField::Latitude)] = SIZE_MAX;
    used[static_cast<std::size_t>(CacheField::Longitude)] = SIZE_MAX;
    used[static_cast<std::size_t>(CacheField::Type)] = kCategoryBytes;
    used[static_cast<std::size_t>(CacheField::Size)] = settings.AddCacheSize ? 4 : 0;
    used[static_cast<std::size_t>(CacheField::Waypoint)] = ReadsWaypoint(settings, remembers) ? SIZE_MAX : 0;
    return used;
}

std::array<std::size_t, kCacheFactCount> FactBytesUsed(const FilterSettings& settings, bool remembers) {
    // A rating, a day or a count is short: a longer text would not read
    // anyway, and a byte more than this tells so.
    constexpr std::size_t kShortFact = 32;
    std::int32_t maxChars = 0;
    std::size_t hint = 0;
    // The hint has no limit of its own: it shares the text's length setting, and WriteExtended
    // cuts it to the same number.
    if (settings.AddHint && TryParseInteger(settings.MaxCharsText, maxChars) && maxChars > 0) {
        hint = static_cast<std::size_t>(maxChars);
    }
    // Either filter or the comment's ratings switch asks for both facts, even where only one of
    // them is tested.
    const bool ratings =
        settings.AddRatings || !settings.DifficultyText.empty() || !settings.TerrainText.empty();
    std::array<std::size_t, kCacheFactCount> used{};
    used[static_cast<std::size_t>(CacheFact::Difficulty)] = ratings ? kShortFact : 0;
    used[static_cast<std::size_t>(CacheFact::Terrain)] = ratings ? kShortFact : 0;
    used[static_cast<std::size_t>(CacheFact::Hint)] = hint;
    used[static_cast<std::size_t>(CacheFact::Placed)] = settings.PlacedAfterText.empty() ? 0 : kShortFact;
    used[static_cast<std::size_t>(CacheFact::FavPoints)] =
        settings.MinFavouritesText.empty() ? 0 : kShortFact;
    // Another site's codes of the cache tell it again, as its own ID does.
    used[static_cast<std::size_t>(CacheFact::OtherCodes)] =
        settings.EachCacheOnce || remembers ? SIZE_MAX : 0;
    return used;
}

NearestSelection SelectionFor(const FilterSettings& settings) {
    std::size_t keep = NearestSelection::kAll;
    // Set again after a failed parse, so that nothing the parse may have left in keep counts. An
    // empty or unreadable number keeps every line, and the selection then only orders them.
    if (!settings.NearestText.empty() && !TryParseNearest(settings.NearestText, keep))
        keep = NearestSelection::kAll;
    return NearestSelection(keep, settings.Order);
}

// Converts a setting's text when a step first needs it and keeps either the value or the reason it
// failed. A bad setting that no record reaches therefore causes no error. Null means failure, with
// the text in failure_.
template <typename Value>
template <Parsed<Value> (*Read)(std::string_view)>
const Value* ConversionRunner::LazyNumber<Value>::Convert() {
    // A stored value or a non-empty reason stops a second conversion. A reason that came back
    // empty would let the text be converted again on the next call.
    if (!value_ && failure_.empty()) {
        Parsed<Value> parsed = Read(text_);
        if (parsed) {
            value_ = parsed.value;
        } else {
            failure_ = std::move(parsed.reason);
        }
    }
    return value_ ? &*value_ : nullptr;
}

// The number settings are handed over as texts and converted by the steps that need them. The
// order of keep_ has to match the type tables, with KeepOther last at kNoType. Without a table
// from the caller, a run that keeps each cache once uses its own and so finds repeats only within
// itself; any other run then has no table and seen_ is null. A table that is passed in stays the
// caller's and has to outlive the runner.
ConversionRunner::ConversionRunner(std::string_view sourceFileName, const FilterSettings& settings,
                                   LineSink sink, FailureSink onFailure, SeenWaypoints* seen)
    : kind_(DetectSourceKind(sourceFileName)),
      keep_{settings.KeepTraditional, settings.KeepMulti,   settings.KeepWebcam, settings.KeepEvent,
            settings.KeepVirtual,     settings.KeepUnknown, settings.KeepOther},
      skipped_(static_cast<std::uint8_t>((settings.SkipArchived ? kCacheArchived : 0) |
                                         (settings.SkipDisabled ? kCacheDisabled : 0) |
                                         (settings.SkipFound ? kCacheFound : 0))),
      eachOnce_(settings.EachCacheOnce),
      seen_(seen                     ? seen
            : settings.EachCacheOnce ? &ownSeen_
                                     : nullptr),
      addWaypoint_(settings.AddWaypointId),
      addSize_(settings.AddCacheSize),
      addText_(settings.AddText),
      sink_(std::move(sink)),
      onFailure_(std::move(onFailure)),
      lonMin_(settings.LonMinText),
      lonMax_(settings.LonMaxText),
      latMin_(settings.LatMinText),
      latMax_(settings.LatMaxText),
      maxChars_(settings.MaxCharsText),
      nearPlace_(settings.NearPlace()),
      nearLatitude_(settings.NearLatitudeText),
      nearLongitude_(settings.NearLongitudeText),
      within_(settings.WithinText),
      along_(settings.Along),
      skipUnsolved_(settings.SkipUnsolved),
      byFacts_(settings.ChoosesByFacts()),
      difficulty_(settings.DifficultyText),
      terrain_(settings.TerrainText),
      placedAfter_(settings.PlacedAfterText),
      minFavourites_(settings.MinFavouritesText),
      extended_(settings.ExtendsComment()),
      addType_(settings.AddCacheType),
      addRatings_(settings.AddRatings),
      addHint_(settings.AddHint),
      addMarks_(settings.AddMarks),
      hasBudget_(!settings.MaxCommentText.empty()),
      maxComment_(settings.MaxCommentText),
      ranking_(settings.Ranked()),
      // The fields this run's steps can read.
      fieldLimit_(export_record::FieldLimit({settings.AddText, true, true, true, settings.AddCacheSize,
                                             ReadsWaypoint(settings, seen != nullptr)})),
      writer_(settings.AddWaypointId, settings.AddCacheType, settings.AddCacheSize) {}

// FeedPlainAt takes a plain record straight from the caller's bytes or declines it with null,
// while Feed takes a line already cut out. The result is false once the reader has ended.
bool ConversionRunner::FeedBytes(std::string_view bytes) {
    reader_.Feed(
        bytes, [this](std::string_view line) { Feed(line); },
        [this](const char* start, const char* end) { return FeedPlainAt(start, end); });
    // The bytes a line split ahead views are the caller's.
    ConvertPending();
    return !reader_.Ended();
}

// Belongs after the last FeedBytes, since the reader may still hold a line that it hands out only
// now.
void ConversionRunner::Finish() {
    ConvertPending();
    reader_.Finish([this](std::string_view line) { Feed(line); });
}

void ConversionRunner::ConvertPending() {
    if (!pending_) return;
    // The line is counted here and not when it was split. The record before it is converted after
    // this one's split, and its failure would otherwise be reported with the wrong line number.
    pending_ = false;
    ++lineNumber_;
    ConvertFields();
}

// A record split ahead has to be converted first: it waits in fields_, which the split below
// overwrites, and its line comes before this one.
void ConversionRunner::Feed(std::string_view line) {
    ConvertPending();
    // Skipped lines count too, so that the numbers in failure messages match the lines of the
    // source.
    ++lineNumber_;
    // Comment lines, and empty lines (common at the end of an export), are no records.
    if (line.empty() || line.front() == '#') return;
    SplitRecordLine(line, fields_, fieldLimit_);
    ConvertFields();
}

// Returns the position after the record, or null where the line is not taken. At least
// kPlainRecordWindow bytes have to follow start, because later steps read ahead within that
// window.
const char* ConversionRunner::FeedPlainAt(const char* start, const char* end) {
    if (end - start < static_cast<std::ptrdiff_t>(kPlainRecordWindow) || *start == '#') return nullptr;
    if (eachOnce_) {
        // Splits one record ahead, so that its entry in the table of seen IDs can be fetched while
        // the record before it is converted. For records A and B, the first call only splits A and
        // leaves it pending. The second splits B, prefetches B's entry, converts A and leaves B
        // pending, and FeedBytes converts B at the end.
        const std::ptrdiff_t length = SplitPlainRecordAt(start, ahead_, fieldLimit_);
        // Declining here does no harm to the pending record: the split wrote to ahead_, and the
        // pending one is in fields_.
        if (length < 0) return nullptr;
        constexpr std::size_t kWaypoint = export_record::IndexOf(CacheField::Waypoint);
        if (ahead_.Count() > kWaypoint) seen_->Prefetch(ahead_.At(kWaypoint));
        ConvertPending();
        // Only after the conversion, which reads fields_.
        std::swap(fields_, ahead_);
        pending_ = true;
        return start + length;
    }
    const std::ptrdiff_t length = SplitPlainRecordAt(start, fields_, fieldLimit_);
    if (length < 0) return nullptr;
    ++lineNumber_;
    ConvertFields();
    return start + length;
}

// Reports under the current lineNumber_, so that has to be set before the record is converted.
// Without a failure callback the error is still counted.
void ConversionRunner::Count(const Failure& failure) {
    if (failure.kind == Failure::Kind::None) return;
    ++errorCount_;
    if (onFailure_) onFailure_(lineNumber_, MessageOf(failure));
}

// Gives, for example, "Dem Cache GC37T0H fehlt das Element groundspeak:container". Without a code,
// the sentence goes straight on to the missing element. The starting value of what is the wording
// for the type.
std::string MissingGpxElementMessage(CacheField field, std::string_view waypoint, bool child) {
    std::string_view what = "das Element groundspeak:type";
    switch (field) {
        case CacheField::Text:
            what = "das Element groundspeak:name";
            break;
        case CacheField::Latitude:
            what = "das Attribut lat des Elements wpt";
            break;
        case CacheField::Longitude:
            what = "das Attribut lon des Elements wpt";
            break;
        case CacheField::Type:
            break;
        case CacheField::Size:
            what = "das Element groundspeak:container";
            break;
        case CacheField::Waypoint:
            what = "das Element name (der Wegpunktcode)";
            break;
    }
    std::string text = child ? "Dem Wegpunkt " : "Dem Cache ";
    // A code is a few letters; a long name is cut, so that each failure's
    // message stays short in the list.
    constexpr std::size_t kShownCode = 40;
    if (!waypoint.empty()) {
        text.append(waypoint.substr(0, kShownCode)).append(waypoint.size() > kShownCode ? "... " : " ");
    }
    return text + "fehlt " + std::string(what);
}

// fromGpx_ is set only while a GPX cache is converted or a child's missing coordinate is reported,
// and it selects the wording for a missing field. The failure holds views and a pointer, so the
// message has to be built before the record changes.
std::string ConversionRunner::MessageOf(const Failure& failure) const {
    switch (failure.kind) {
        case Failure::Kind::MissingField:
            if (fromGpx_) {
                const std::string_view waypoint =
                    fromGpx_->Has(CacheField::Waypoint) ? fromGpx_->Get(CacheField::Waypoint) : "";
                return MissingGpxElementMessage(failure.field, waypoint, gpxChild_);
            }
            // Said as the export's field list says it.
            return RecordFields::IndexFailureMessage(
                static_cast<long long>(export_record::IndexOf(failure.field)));
        case Failure::Kind::NotADecimal:
            return DecimalFailureMessage(failure.text);
        case Failure::Kind::Overflow:
            // The literal is split because the b and e that follow are hexadecimal digits, and the
            // escape \xFC would take them in as well.
            return "Gleitkomma\xFC"
                   "berlauf";
        case Failure::Kind::Setting:
            return *failure.setting;
        case Failure::Kind::None:
            break;
    }
    return {};
}

// The steps of a record, inlined into its conversion: each runs once for
// every record of an export.
[[gnu::always_inline]] inline ConversionRunner::Failure ConversionRunner::Locate(const CacheRecord& record,
                                                                                 bool& inside) {
    // Stays false on each early return. No failure together with false means that the cache lies
    // outside the box, which Convert counts as left out and not as an error.
    inside = false;
    static constexpr CacheField fields[2] = {CacheField::Latitude, CacheField::Longitude};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!record.Has(fields[i])) return Missing(fields[i]);
        const std::string_view text = record.Get(fields[i]);
        // A field of a plain line far enough from the window's end is read by words.
        const bool inWindow = window_ && text.data() + kShortDecimalWindow <= window_ + kPlainRecordWindow;
        // Reading fills coordinates_, latitude at 0 and longitude at 1. Near, the line writers and
        // the line's point use these afterwards without reading the fields again.
        if (!(inWindow ? coordinates_[i].ReadInWindow(text) : coordinates_[i].Read(text)))
            return {Failure::Kind::NotADecimal, {}, text, nullptr};
        if (coordinates_[i].Overflowed()) return {Failure::Kind::Overflow, {}, {}, nullptr};
    }
    Coordinate& latitude = coordinates_[0];
    Coordinate& longitude = coordinates_[1];
    // The ranges are worked out once, with the first record whose coordinates can be read. They
    // are a quick test in front of the exact one: a point not surely inside is not yet outside, it
    // only goes on to the tests below.
    if (!sureKnown_) {
        const auto bound = [](LazyNumber<BoxBound>& number) { return number.Get<ReadBoxBound>(); };
        const BoxBound *lonMin = bound(lonMin_), *lonMax = bound(lonMax_), *latMin = bound(latMin_),
                       *latMax = bound(latMax_);
        // A bound that fails leaves nothing sure: the tests below report it.
        if (lonMin && lonMax && latMin && latMax) {
            sureLongitude_ = SureInside::Of(*lonMin, *lonMax);
            sureLatitude_ = SureInside::Of(*latMin, *latMax);
        }
        sureKnown_ = true;
    }
    if (latitude.SurelyInside(sureLatitude_) && longitude.SurelyInside(sureLongitude_)) {
        inside = true;
        return {};
    }

    // Strict tests against the bounds' full extended precision, in this
    // order; a bound is converted when its test is reached. Written out, not
    // looped over a table: a table is built anew for every record.
    Failure failure;
    // An unreadable bound also answers true. That ends the chain of tests, and the failure set
    // here is what Locate returns; for a point truly outside, the failure is still empty.
    const auto outside = [&failure](LazyNumber<BoxBound>& number, bool lower, Coordinate& coordinate) {
        const BoxBound* bound = number.Get<ReadBoxBound>();
        if (!bound) {
            failure = {Failure::Kind::Setting, {}, {}, &number.Failure()};
            return true;
        }
        return lower ? !coordinate.Above(*bound) : !coordinate.Below(*bound);
    };
    // Since the chain stops at the first true, an unreadable bound is reported only when it is
    // reached. A point west of the smallest longitude is left out without an error even if the
    // largest latitude does not convert.
    if (outside(lonMin_, true, longitude) || outside(lonMax_, false, longitude) ||
        outside(latMin_, true, latitude) || outside(latMax_, false, latitude))
        return failure;
    inside = true;
    return {};
}

// Needs the coordinates that Locate read for the same record. Where both a place and a route are
// set, a cache has to lie within the limit of both. No failure with near still false means too far
// away.
ConversionRunner::Failure ConversionRunner::Near(bool& near) {
    near = false;
    const auto setting = [](const auto& number) {
        return Failure{Failure::Kind::Setting, {}, {}, &number.Failure()};
    };
    const DistanceLimit* limit = within_.Get<ReadDistance>();
    if (!limit) return setting(within_);
    // The place is built from the settings by the first record that gets here and then kept for
    // the run.
    if (nearPlace_ && !place_) {
        const double* latitude = nearLatitude_.Get<ReadLatitude>();
        if (!latitude) return setting(nearLatitude_);
        const double* longitude = nearLongitude_.Get<ReadLongitude>();
        if (!longitude) return setting(nearLongitude_);
        place_.emplace(GeoPoint{*latitude, *longitude});
    }
    // Most records lie far from a route: told from the coordinates as read,
    // before their exact doubles are made.
    if (along_ && along_->Beyond({coordinates_[0].Close(), coordinates_[1].Close()}, *limit)) return {};
    const GeoPoint point{coordinates_[0].Value(), coordinates_[1].Value()};
    if (nearPlace_) {
        // A ranking needs the distance itself, and Measure gives none beyond the limit. Without a
        // ranking, the plain answer of Keeps is enough.
        if (ranking_) {
            const std::optional<double> metres = place_->Measure(point, *limit);
            if (!metres) return {};
            rank_.distanceMm = Millimetres(*metres);
        } else if (!place_->Keeps(point, *limit)) {
            return {};
        }
    }
    if (along_ && ranking_) {
        const std::optional<RoutePlace> place = along_->Nearest(point, *limit);
        if (!place) return {};
        rank_.routeMm = Millimetres(place->metres);
        rank_.segment = place->segment;
        rank_.alongMm = Millimetres(place->along);
        // Without a place, the distance to the route takes its part in the ranking.
        if (!nearPlace_) rank_.distanceMm = rank_.routeMm;
    }
    // In a ranked run Nearest has already applied the limit to the route, so Keeps is asked only
    // without a ranking.
    near = !along_ || ranking_ || along_->Keeps(point, *limit);
    return {};
}

// The disabled state is tested first, so a solved mystery that is disabled goes to the disabled
// category. The type field has to be present, which Convert checks before it calls this.
std::string_view ConversionRunner::LineCategory(const CacheRecord& record, std::string_view typeCode) const {
    // A device's file of disabled caches, or of solved mysteries, can be
    // switched off or on apart from the rest.
    if (record.Status() & kCacheDisabled) return kDisabledCategory;
    if ((record.Status() & kCacheCorrected) && IsMysteryType(typeCode, kind_)) return kSolvedMysteryCategory;
    return CategoryOf(record.Get(CacheField::Type));
}

bool ConversionRunner::AnOtherCodeIsSeen(const CacheRecord& record) const {
    if (!record.HasFact(CacheFact::OtherCodes)) return false;
    bool seen = false;
    // The visit cannot be stopped early, but after a first hit the short-circuit spares the
    // remaining lookups. seen_ is not null here, as Convert calls this only when each cache is
    // kept once.
    ForEachOtherCode(record, [&](std::string_view code) { seen = seen || seen_->Contains(code); });
    return seen;
}

// Has four outcomes: a failure for a setting that does not convert, lacking for a cache without a
// usable value, neither flag for a value outside the choice, and chosen. The first choice that is
// not met decides, so a cache without a difficulty counts as lacking even if its day would have
// ruled it out too.
ConversionRunner::Failure ConversionRunner::Chosen(const CacheRecord& record, bool& chosen, bool& lacking) {
    chosen = lacking = false;
    const auto setting = [](const auto& number) {
        return Failure{Failure::Kind::Setting, {}, {}, &number.Failure()};
    };
    // Each choice that is on, in this order: difficulty, terrain, day, points.
    const std::pair<LazyNumber<RatingRange>*, CacheFact> ratings[] = {{&difficulty_, CacheFact::Difficulty},
                                                                      {&terrain_, CacheFact::Terrain}};
    for (const auto& [number, fact] : ratings) {
        // An empty text means that this choice is off.
        if (number->Text().empty()) continue;
        const RatingRange* range =
            fact == CacheFact::Difficulty ? number->Get<ReadDifficulty>() : number->Get<ReadTerrain>();
        if (!range) return setting(*number);
        double rating = 0;
        if (!RatingOf(record, fact, rating)) {
            lacking = true;
            return {};
        }
        if (!range->Holds(rating)) return {};
    }
    if (!placedAfter_.Text().empty()) {
        const std::uint32_t* after = placedAfter_.Get<ReadPlacedAfter>();
        if (!after) return setting(placedAfter_);
        std::uint32_t day = 0;
        if (!PlacedDayOf(record, day)) {
            lacking = true;
            return {};
        }
        // Strictly later: a cache placed on the day itself is left out.
        if (day <= *after) return {};
    }
    if (!minFavourites_.Text().empty()) {
        const std::int32_t* least = minFavourites_.Get<ReadMinFavourites>();
        if (!least) return setting(minFavourites_);
        std::int32_t points = 0;
        if (!FavouritesOf(record, points)) {
            lacking = true;
            return {};
        }
        // The limit itself is enough: with 10 set, 10 points stay and 9 are left out.
        if (points < *least) return {};
    }
    chosen = true;
    return {};
}

// On a failure it returns an empty line and fills failure, so the caller has to look at failure
// before using the line.
std::string_view ConversionRunner::WriteExtended(const CacheRecord& record, std::string_view waypoint,
                                                 std::string_view type, std::string_view size,
                                                 std::string_view text, Failure& failure) {
    CommentExtras extras;
    extras.addRatings = addRatings_;
    extras.addHint = addHint_;
    extras.addMarks = addMarks_;
    if (addRatings_ && record.HasFact(CacheFact::Difficulty) && record.HasFact(CacheFact::Terrain)) {
        extras.difficulty = record.Fact(CacheFact::Difficulty);
        extras.terrain = record.Fact(CacheFact::Terrain);
    }
    if (addHint_ && record.HasFact(CacheFact::Hint)) {
        const std::int32_t* maxChars = maxChars_.Get<ReadMaxChars>();
        if (!maxChars) {
            failure = {Failure::Kind::Setting, {}, {}, &maxChars_.Failure()};
            return {};
        }
        extras.hint =
            record.Fact(CacheFact::Hint).substr(0, *maxChars > 0 ? static_cast<std::size_t>(*maxChars) : 0);
    }
    extras.solved = (record.Status() & kCacheCorrected) != 0;
    extras.disabled = (record.Status() & kCacheDisabled) != 0;
    // A negative budget tells JoinComment that there is no limit.
    std::int32_t budget = -1;
    if (hasBudget_) {
        const std::int32_t* most = maxComment_.Get<ReadCommentBudget>();
        if (!most) {
            failure = {Failure::Kind::Setting, {}, {}, &maxComment_.Failure()};
            return {};
        }
        budget = *most;
    }
    JoinComment(waypoint, addWaypoint_, type, addType_, size, addSize_, text, extras, budget, comment_);
    // The finished comment goes in as the text with the other parts empty, because JoinComment has
    // already placed them and their separators.
    return bareWriter_.Write(coordinates_[1], coordinates_[0], {}, {}, {}, comment_);
}

// Only parts that are switched on are required: a record without a size is no error when the size
// is not shown. The views point into the record and are good only as long as it is.
[[gnu::always_inline]] inline ConversionRunner::Failure ConversionRunner::Comment(const CacheRecord& record,
                                                                                  std::string_view& waypoint,
                                                                                  std::string_view& size,
                                                                                  std::string_view& text) {
    if (addWaypoint_) {
        if (!record.Has(CacheField::Waypoint)) return Missing(CacheField::Waypoint);
        waypoint = record.Get(CacheField::Waypoint);
    }
    if (addSize_) {
        if (!record.Has(CacheField::Size)) return Missing(CacheField::Size);
        size = FirstFour(record.Get(CacheField::Size));
    }
    if (addText_) {
        if (!record.Has(CacheField::Text)) return Missing(CacheField::Text);
        const std::int32_t* maxChars = maxChars_.Get<ReadMaxChars>();
        if (!maxChars) return {Failure::Kind::Setting, {}, {}, &maxChars_.Failure()};
        text = Prefix(record.Get(CacheField::Text), *maxChars > 0 ? static_cast<std::size_t>(*maxChars) : 0);
    }
    return {};
}

// Runs the tests in a fixed order, and the first one not passed decides which single count in
// leftOut_ rises: status, unsolved, facts, box, distance, type, repeat. Another order would change
// these counts and also which errors appear, as a cache dropped early is not checked for later
// faults. An empty failure does not mean that a line was written.
[[gnu::always_inline]] inline ConversionRunner::Failure ConversionRunner::Convert(const CacheRecord& record) {
    ++tally_.records;
    // With a source of no known kind the records are counted, but nothing is written and no error
    // is raised.
    if (kind_ == SourceKind::None) return {};
    // A cache the user does not want is left out before anything of it is
    // read: it is no error, whatever its fields hold.
    if (record.Status() & skipped_) {
        ++leftOut_.status;
        return {};
    }
    // A record without a type passes here; it is reported as missing further down, if the record
    // gets that far.
    if (skipUnsolved_ && !(record.Status() & kCacheCorrected) && record.Has(CacheField::Type) &&
        IsMysteryType(FirstFour(record.Get(CacheField::Type)), kind_)) {
        ++leftOut_.unsolved;
        return {};
    }
    if (byFacts_) {
        bool chosen = false, lacking = false;
        if (const Failure failure = Chosen(record, chosen, lacking);
            failure.kind != Failure::Kind::None || !chosen) {
            // A failure is counted by Count instead, so that no record appears both as an error
            // and as left out.
            if (failure.kind == Failure::Kind::None) ++(lacking ? leftOut_.lacking : leftOut_.facts);
            return failure;
        }
    }
    bool inside = false;
    if (const Failure failure = Locate(record, inside); failure.kind != Failure::Kind::None || !inside) {
        if (failure.kind == Failure::Kind::None) ++leftOut_.box;
        return failure;
    }
    if (nearPlace_ || along_) {
        bool near = false;
        if (const Failure failure = Near(near); failure.kind != Failure::Kind::None || !near) {
            if (failure.kind == Failure::Kind::None) ++leftOut_.distance;
            return failure;
        }
    }

    // Asked only now, so a cache outside the box or too far away raises no error for a missing
    // type.
    if (!record.Has(CacheField::Type)) return Missing(CacheField::Type);
    const std::string_view typeCode = FirstFour(record.Get(CacheField::Type));
    // A code that is no word of the kind is another type (kNoType).
    const std::size_t type = TypeIndex(typeCode, kind_ == SourceKind::GC ? kGcTypeCodes : kNcTypeCodes);
    ++tally_.typed;
    // Counts codes that belong to the other kind of source, such as "mult" in a GC file. Such a
    // record still falls under KeepOther here.
    if (type == kNoType &&
        TypeIndex(typeCode, kind_ == SourceKind::GC ? kNcTypeCodes : kGcTypeCodes) != kNoType)
        ++tally_.otherKind;
    if (!keep_[type]) {
        ++leftOut_.type;
        return {};
    }

    // A record without a waypoint ID is never taken for another.
    const std::string_view id = record.Has(CacheField::Waypoint) ? record.Get(CacheField::Waypoint) : "";
    // IDs are entered only at the end of a successful conversion. A listing that a filter dropped
    // or that failed therefore does not hide a later one of the same cache.
    if (eachOnce_ && ((!id.empty() && seen_->Contains(id)) || AnOtherCodeIsSeen(record))) {
        ++leftOut_.repeats;
        return {};
    }

    std::string_view waypoint, size, text;
    if (const Failure failure = Comment(record, waypoint, size, text); failure.kind != Failure::Kind::None)
        return failure;
    std::string_view line;
    if (extended_) {
        Failure failure;
        line = WriteExtended(record, waypoint, typeCode, size, text, failure);
        if (failure.kind != Failure::Kind::None) return failure;
    } else {
        // The text of a plain line with room after it in the window.
        const bool textAhead =
            addText_ && window_ && text.data() + PoiLineWriter::kTextAhead <= window_ + kPlainRecordWindow;
        line = writer_.Write(coordinates_[1], coordinates_[0], waypoint, typeCode, size, text, textAhead);
    }
    // The parts a waypoint of the cache names for itself.
    const auto prefix = [&] {
        // Each part counts with its ";": GC37T0H and Trad, both shown, make 7 + 1 + 4 + 1 = 13
        // bytes.
        return (addWaypoint_ ? waypoint.size() + 1 : 0) + (addType_ ? typeCode.size() + 1 : 0);
    };
    const LinePoint point{coordinates_[1].Close(), coordinates_[0].Close()};
    if (ranked_) {
        // The line goes to one receiver only, and the ranking comes before the held places and the
        // sink. A ranked line reaches the output later, when the selection is taken.
        ranked_({line, LineCategory(record, typeCode), id, prefix(), rank_, point});
    } else if (places_) {
        places_->Cache(line, LineCategory(record, typeCode), id, prefix(), point);
    } else if (sink_) {
        // The category is worked out only for a sink that asks for it.
        sink_(line, sink_.WantsCategory() ? LineCategory(record, typeCode) : std::string_view(), point);
    }
    // Counts lines handed on; a ranking may still drop some of them afterwards.
    ++tally_.kept;
    // A run that looks for repeats keeps its table up to date; any other
    // only notes the ID for a later one.
    if (seen_ && !id.empty()) {
        if (eachOnce_) {
            seen_->Insert(id);
        } else {
            seen_->Note(id);
        }
    }
    // The cache's listings on other sites are in the output with it.
    if (seen_ && record.HasFact(CacheFact::OtherCodes)) {
        // A cache with its own ID and one other code leaves two entries, so that a later listing
        // under either is known again.
        ForEachOtherCode(record, [&](std::string_view code) {
            if (eachOnce_) {
                seen_->Insert(code);
            } else {
                seen_->Note(code);
            }
        });
    }
    return {};
}

void ConversionRunner::ConvertFields() {
    export_record::View(fields_, record_);
    // Points into the bytes of the current record and has to be renewed with each one. Locate and
    // the writer measure from it how far they may read ahead.
    window_ = fields_.Window();
    Count(Convert(record_));
}

// The caller gives the line number, since these records do not pass through Feed. There is no
// window to read ahead in, so window_ is cleared, and fromGpx_ is set only for the call because it
// points to the caller's record.
void ConversionRunner::FeedRecord(const CacheRecord& record, std::size_t line) {
    lineNumber_ = line;
    fromGpx_ = &record;
    gpxChild_ = false;
    window_ = nullptr;
    Count(Convert(record));
    fromGpx_ = nullptr;
}

// Does nothing without held places to add to. It reads into the same coordinates_ as Convert, so
// the values of the last cache are lost afterwards.
void ConversionRunner::FeedChild(const ChildWaypoint& child, const CacheRecord& place, std::size_t line) {
    if (!places_) return;
    // Counted before the kind is checked, so unwanted kinds are in the tally as well.
    ++tally_.children;
    if (!places_->Wants(child.kind) || kind_ == SourceKind::None) return;
    lineNumber_ = line;
    static constexpr CacheField fields[2] = {CacheField::Latitude, CacheField::Longitude};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!place.Has(fields[i])) {
            fromGpx_ = &place;
            gpxChild_ = true;
            Count(Missing(fields[i]));
            fromGpx_ = nullptr;
            return;
        }
        const std::string_view text = place.Get(fields[i]);
        if (!coordinates_[i].Read(text)) return Count({Failure::Kind::NotADecimal, {}, text, nullptr});
        if (coordinates_[i].Overflowed()) return Count({Failure::Kind::Overflow, {}, {}, nullptr});
    }
    // The coordinates as a POI line writes them, without its empty comment.
    const std::string_view written = bareWriter_.Write(coordinates_[1], coordinates_[0], {}, {}, {}, {});
    // The 3 is the length of what bareWriter_ puts after the latitude for an empty comment, and
    // has to change with that form.
    places_->Child(child, written.substr(0, written.size() - 3),
                   {coordinates_[1].Close(), coordinates_[0].Close()}, addWaypoint_, addType_);
}

RunResult ConversionRun(std::span<const std::string_view> InputLines, std::string_view SourceFileName,
                        const FilterSettings& settings, const LineSink& sink, const FailureSink& onFailure,
                        SeenWaypoints* seen) {
    RunResult result;
    ConversionRunner runner(
        SourceFileName, settings,
        [&](std::string_view line, std::string_view category, LinePoint point) {
            if (sink) sink(line, category, point);
            result.OutputLines.emplace_back(line);
            result.Categories.emplace_back(category);
        },
        onFailure, seen);
    std::optional<NearestSelection> chosen;
    // In a ranked run the runner hands its lines to the selection and not to the sink above, so
    // the result fills only after the last record.
    if (settings.Ranked()) {
        chosen.emplace(SelectionFor(settings));
        runner.RankInto([&chosen](const RankedLine& line) { chosen->Add(line); });
    }
    // No Finish is needed: Feed converts each line at once and leaves nothing pending.
    for (const std::string_view line : InputLines) runner.Feed(line);
    result.ErrorCount = runner.ErrorCount();
    result.LeftOut = runner.LeftOut();
    if (chosen) {
        chosen->TakeInOutputOrder([&](const RankedLine& line) {
            if (sink) sink(line.line, line.category, line.point);
            result.OutputLines.emplace_back(line.line);
            result.Categories.emplace_back(line.category);
        });
        // The runner's own counts know nothing of the selection, so the lines that it dropped are
        // added here.
        result.LeftOut.nearest = chosen->LeftOut();
    }
    return result;
}

}  // namespace velkor
