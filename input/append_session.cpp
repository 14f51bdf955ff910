/*
 * Takes one input, in pieces through Feed and Finish or whole through Read, tells its kind from
 * its first bytes and passes it on: an export to an ExportConverter, GPX to a GpxReader, an
 * archive's files to one reader after another. GPX records share one run whose results are held
 * back, because the input may still be refused near its end; Deliver hands them to the sinks once
 * everything was read. An export's converter gets the sinks directly, except that ranked lines
 * gather in chosen_. A refusal ends the session and rolls back the state shared with other
 * sessions.
 */
#include "input/append_session.h"

#include <cstdint>
#include <utility>

#include "conversion/extended.h"
#include "conversion/status_figures.h"
#include "input/gpx_pieces.h"
#include "input/input_messages.h"
#include "input/pane_text.h"
#include "input/refused_file.h"
#include "input/zip_archive.h"

namespace velkor {

namespace {

// Pieces of a file read anywhere, as velkor-convert reads a stream.
constexpr std::size_t kReadPiece = 256 << 10;
// A file's IDs are counted to guess the rest's from this many bytes on.
constexpr std::uint64_t kExpectFrom = 8 << 20;

// A held GPX line's point: its two doubles' bits as 16 hex digits each, so
// that the spool's line breaks stay the lines' own.
constexpr std::size_t kHeldPointDigits = 32;
// Digits go highest first, longitude before latitude: i = 17 takes the second digit of the
// latitude, shifted down by 60 - 4 * 1 = 56 bits. The buffer must have room for kHeldPointDigits
// characters; no NUL is added.
void WriteHeldPoint(LinePoint point, char* to) {
    const std::uint64_t bits[2] = {BitCast<std::uint64_t>(point.longitude),
                                   BitCast<std::uint64_t>(point.latitude)};
    for (std::size_t i = 0; i < kHeldPointDigits; ++i) {
        to[i] = "0123456789abcdef"[bits[i / 16] >> (60 - 4 * (i % 16)) & 0xF];
    }
}
// Undoes WriteHeldPoint, bit for bit and so without rounding. It needs at least kHeldPointDigits
// characters and knows only the lower-case digits written there: 'c' gives 'c' - 'a' + 10 = 12.
LinePoint ReadHeldPoint(std::string_view held) {
    std::uint64_t bits[2] = {0, 0};
    for (std::size_t i = 0; i < kHeldPointDigits; ++i) {
        const char c = held[i];
        bits[i / 16] = bits[i / 16] << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return {BitCast<double>(bits[0]), BitCast<double>(bits[1])};
}

// Bytes gathered in memory, up to a limit (an archive from a stream).
class MemorySpool : public Spool {
public:
    MemorySpool(const std::string& fileName, std::uint64_t limit) : fileName_(fileName), limit_(limit) {}
    void Append(std::string_view bytes) override {
        // The size never passes the limit, so the subtraction cannot wrap; adding the two sizes
        // could, with a limit of UINT64_MAX.
        if (bytes.size() > limit_ - bytes_.size()) {
            throw RefusedFile(input_messages::ArchiveTooLarge(fileName_, limit_));
        }
        bytes_.append(bytes);
    }
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        return MemoryBytes(bytes_).ReadAt(offset, buffer, size);
    }

private:
    // Only a reference is kept, so the name must outlive the spool. MakeSpool passes the session's
    // own fileName_.
    const std::string& fileName_;
    std::uint64_t limit_;
    std::string bytes_;
};

// Each piece of a spool's bytes that ends with end, in order.
template <typename Use>
void ForEachPiece(const Spool& spool, char end, const Use& use) {
    std::string buffer(1 << 20, '\0');
    // Holds the start of a piece whose end comes in a later read. The views given to use point
    // into buffer or carried and hold only during the call. Bytes after the last end character are
    // not given out, so writers must close every piece with it.
    std::string carried;
    for (std::uint64_t at = 0; at < spool.Size();) {
        const std::size_t got = spool.ReadAt(at, buffer.data(), buffer.size());
        // A read that gives nothing ends the loop, which would otherwise never advance.
        if (got == 0) break;
        at += got;
        std::string_view bytes(buffer.data(), got);
        for (std::size_t stop; (stop = bytes.find(end)) != std::string_view::npos;
             bytes.remove_prefix(stop + 1)) {
            if (carried.empty()) {
                use(bytes.substr(0, stop));
            } else {
                carried.append(bytes.substr(0, stop));
                use(std::string_view(carried));
                carried.clear();
            }
        }
        carried.append(bytes);
    }
}

// An export converted on one run.
class SingleRun : public ExportConverter {
public:
    SingleRun(std::string_view sourceName, const FilterSettings& settings, const SessionSinks& sinks,
              SeenWaypoints* seen, ChildPlaces* places)
        : run_(sourceName, settings, sinks.line, FailureSinkOf(sinks), seen) {
        run_.HoldFor(places);
        if (sinks.ranked) run_.RankInto(sinks.ranked);
    }
    bool Feed(std::string_view bytes) override { return run_.FeedBytes(bytes); }
    void Finish() override { run_.Finish(); }
    std::size_t ErrorCount() const override { return run_.ErrorCount(); }
    LeftOutCounts LeftOut() const override { return run_.LeftOut(); }
    RunTally Tally() const override { return run_.Tally(); }

private:
    static FailureSink FailureSinkOf(const SessionSinks& sinks) {
        // A lambda around an empty sink would itself look like a sink that can be called, so
        // emptiness is passed on as such.
        if (!sinks.failure) return {};
        return [failure = sinks.failure](std::size_t line, std::string_view message) {
            // An export has no files within it, so the entry name is empty.
            failure({}, line, message);
        };
    }
    ConversionRunner run_;
};

// An export whose pieces were converted elsewhere: what they gave goes to
// the session's sinks line by line, as one run's would.
class MergedPieces : public ExportConverter {
public:
    MergedPieces(const SessionSinks& sinks, SeenWaypoints* seen) : merge_(MergeSinks(sinks, seen)) {}
    // The bytes were converted by the pieces' runs.
    bool Feed(std::string_view) override { return !merge_.Ended(); }
    void Finish() override {}
    std::size_t ErrorCount() const override { return merge_.ErrorCount(); }
    LeftOutCounts LeftOut() const override { return merge_.LeftOut(); }
    RunTally Tally() const override { return merge_.Tally(); }
    PieceMerge& Merge() { return merge_; }

private:
    // A sink for whole pieces comes before the one for lines: with both set, only the first is
    // used. With the line sink alone, each piece is taken apart into its lines.
    static PieceMerge::Sinks MergeSinks(const SessionSinks& sinks, SeenWaypoints* seen) {
        PieceMerge::Sinks merged;
        if (sinks.piece) {
            merged.output = sinks.piece;
        } else if (sinks.line) {
            merged.output = [line = sinks.line](ExportPiece& piece) { ForEachPieceLine(piece, line); };
        }
        if (sinks.failure) {
            merged.failure = [failure = sinks.failure](std::size_t line, std::string_view message) {
                failure({}, line, message);
            };
        }
        merged.ranked = sinks.ranked;
        merged.seen = seen;
        return merged;
    }
    PieceMerge merge_;
};

}  // namespace

// The mark in seen_ is taken before anything is converted, so that Refused and HandOutChosen can
// return to it. Where IDs are tracked the converter factory is dropped, and Decide then makes a
// SingleRun, which is given the set. chosen_ exists only for ranked settings.
AppendSession::AppendSession(std::string fileName, std::string_view sourceName,
                             const FilterSettings& settings, SessionSinks sinks,
                             ExportConverterFactory exports, SeenWaypoints* seen)
    : fileName_(std::move(fileName)),
      sourceName_(sourceName),
      settings_(settings),
      kept_(FieldBytesUsed(settings, seen != nullptr)),
      facts_(FactBytesUsed(settings, seen != nullptr)),
      sinks_(std::move(sinks)),
      exports_(seen ? ExportConverterFactory() : std::move(exports)),
      seen_(seen),
      seenBefore_(seen ? seen->Checkpoint() : 0) {
    if (settings.Ranked()) chosen_.emplace(SelectionFor(settings));
}

AppendSession::~AppendSession() = default;

// Turns the readers' refusals into a RefusedFile that names the file and, for GPX, the current
// entry. Refused runs before the throw, so the session is already closed and rolled back when the
// caller sees the exception.
template <typename Step>
void AppendSession::RefusingFile(const Step& step) {
    try {
        step();
    } catch (const XmlRefusal& refusal) {
        Refused();
        throw RefusedFile(input_messages::NotGpx(fileName_, entry_, refusal));
    } catch (const ZipRefusal& refusal) {
        Refused();
        throw RefusedFile(input_messages::ZipRefused(fileName_, refusal));
    } catch (const RefusedFile&) {
        Refused();
        throw;
    }
}

void AppendSession::Refused() {
    // From here on Feed returns false and Finish returns at once.
    finished_ = true;
    // The held lines never go out, so neither do their caches count as converted.
    if (seen_ && run_ && !read_) seen_->RollBack(seenBefore_);
    if (places_) places_->RollBack(placesBefore_);
}

// An empty kind means that more bytes are needed and changes nothing else. Once the kind is known,
// the sink hears of it before any converter exists.
void AppendSession::Decide(std::optional<InputKind> kind) {
    kind_ = kind;
    if (!kind_) return;
    if (sinks_.kindKnown) sinks_.kindKnown(*kind_);
    if (*kind_ == InputKind::Export) {
        // Lines that are held in input order take one run; the chosen lines
        // are held here whoever converts them.
        SessionSinks sinks = sinks_;
        // Only this copy of the sinks is changed; sinks_.ranked keeps the caller's sink, which
        // HandOutChosen uses at the end.
        if (chosen_) sinks.ranked = [this](const RankedLine& line) { chosen_->Add(line); };
        export_ = exports_ && !places_
                      ? exports_(sinks)
                      : std::make_unique<SingleRun>(sourceName_, settings_, sinks, seen_, places_);
    } else {
        StartRecords();
    }
}

void AppendSession::StartRecords() {
    // GPX's caches are always the GC dialect's.
    if (!chosen_) heldLines_ = MakeSpool(UINT64_MAX);
    if (sinks_.failure) heldFailures_ = MakeSpool(UINT64_MAX);
    run_ = std::make_unique<ConversionRunner>(
        sourceName_, settings_,
        [this](std::string_view line, std::string_view category, LinePoint point) {
            // The point's bits first, in hex digits of a fixed width; the
            // line and its category hold neither a NUL nor a line break.
            char bits[kHeldPointDigits];
            WriteHeldPoint(point, bits);
            heldLines_->Append(std::string_view(bits, sizeof bits));
            heldLines_->Append(line);
            heldLines_->Append(std::string_view("\0", 1));
            heldLines_->Append(category);
            heldLines_->Append("\n");
        },
        sinks_.failure ? FailureSink([this](std::size_t line, std::string_view message) {
            // A failure is held as three parts, each closed by a NUL: entry, line number, message.
            // Deliver counts them off in threes, so a NUL within a part would shift all that
            // follow.
            heldFailures_->Append(entry_);
            heldFailures_->Append(std::string_view("\0", 1));
            heldFailures_->Append(std::to_string(line));
            heldFailures_->Append(std::string_view("\0", 1));
            heldFailures_->Append(message);
            heldFailures_->Append(std::string_view("\0", 1));
        })
                       : FailureSink{},
        seen_);
    run_->SetSourceKind(SourceKind::GC);
    run_->HoldFor(places_);
    if (chosen_) run_->RankInto([this](const RankedLine& line) { chosen_->Add(line); });
}

bool AppendSession::Feed(std::string_view bytes) {
    if (finished_) return false;
    if (kind_) return PassToReader(bytes);
    if (head_.empty()) {
        // Most often the first piece tells, and is not copied.
        Decide(DetectInputKind(bytes, false));
        if (kind_) return PassToReader(bytes);
    }
    // Fills head_ up to kKindLookahead and no further; the inner min keeps the unsigned difference
    // from wrapping. The kind must be known by the time head_ is full, since bytes beyond taken
    // are passed on only once it is.
    const std::size_t taken = std::min(bytes.size(), kKindLookahead - std::min(head_.size(), kKindLookahead));
    head_.append(bytes.substr(0, taken));
    Decide(DetectInputKind(head_, false));
    if (!kind_) return true;
    // head_ is emptied, and its bytes go to the reader before the rest of this piece, which keeps
    // the input's order. If the converter wants no more after the head, the rest is skipped.
    const std::string head = std::exchange(head_, {});
    return PassToReader(head) && PassToReader(bytes.substr(taken));
}

// False means that no more bytes are wanted, which only an export's converter can say. GPX and
// archives are taken to their end or refused by an exception. The kind must be known before bytes
// come here.
bool AppendSession::PassToReader(std::string_view bytes) {
    if (bytes.empty()) return true;
    switch (*kind_) {
        case InputKind::Export:
            return export_->Feed(bytes);
        case InputKind::Gpx:
            RefusingFile([&] {
                if (!gpx_) gpx_ = NewReader(paneText_);
                gpx_->Feed(bytes);
            });
            return true;
        case InputKind::Zip:
            // Its directory is at its end: it is read once all has come.
            if (!spool_) spool_ = MakeSpool(kMaxStreamedArchive);
            RefusingFile([&] { spool_->Append(bytes); });
            return true;
    }
    return true;
}

// Sets the session up to take pieces that were converted elsewhere. It declines where caches are
// kept once or children are attached, and once a kind is known or the session is finished. False
// leaves the session unchanged, so the same input can still be fed the usual way.
bool AppendSession::MergeFrom(std::string_view head, bool complete) {
    if (kind_ || finished_ || places_ || settings_.EachCacheOnce || settings_.AttachesChildren())
        return false;
    if (DetectInputKind(head, complete) != InputKind::Export) return false;
    kind_ = InputKind::Export;
    if (sinks_.kindKnown) sinks_.kindKnown(*kind_);
    SessionSinks sinks = sinks_;
    if (chosen_) sinks.ranked = [this](const RankedLine& line) { chosen_->Add(line); };
    auto merged = std::make_unique<MergedPieces>(sinks, seen_);
    // Points into the object that export_ owns from the next line on. Moving the unique_ptr does
    // not move the object, so the pointer holds as long as export_ does.
    merge_ = &merged->Merge();
    export_ = std::move(merged);
    return true;
}

bool AppendSession::MergePiece(ExportPiece& piece) { return !finished_ && merge_ && merge_->Add(piece); }

void AppendSession::Finish() {
    // A second call does nothing, nor does one after a refusal, so the results are delivered once
    // at most.
    if (finished_) return;
    if (!kind_) {
        // No more bytes will come, so the kind is asked for with the input as complete; the switch
        // below needs an answer. What was gathered in head_ then goes to the reader.
        Decide(DetectInputKind(head_, true));
        PassToReader(std::exchange(head_, {}));
    }
    switch (*kind_) {
        case InputKind::Export:
            export_->Finish();
            break;
        case InputKind::Gpx:
            RefusingFile([&] { gpx_->Finish(); });
            break;
        case InputKind::Zip: {
            // Moved into a local, the archive's bytes are freed before Deliver begins.
            const std::unique_ptr<Spool> archive = std::move(spool_);
            ReadArchive(*archive);
            break;
        }
    }
    // Reached only when nothing was refused; an exception above leaves without delivering.
    finished_ = true;
    Deliver();
}

void AppendSession::Read(const RandomAccessBytes& file) {
    // The kind first, from the first bytes alone: an archive is then read
    // where its entries lie, nothing of it gathered.
    std::string head(std::min<std::uint64_t>(file.Size(), kKindLookahead), '\0');
    // The read may give fewer bytes than asked for, and the padding must not be taken for input.
    head.resize(file.ReadAt(0, head.data(), head.size()));
    // A head shorter than the lookahead is the whole file, so the kind is then told as for
    // complete input.
    Decide(DetectInputKind(head, head.size() < kKindLookahead));
    if (kind_ == InputKind::Zip) {
        ReadArchive(file);
        finished_ = true;
        return Deliver();
    }
    if (kind_ == InputKind::Gpx && ReadGpxPieces(file)) {
        finished_ = true;
        return Deliver();
    }
    // Where the converter takes the whole file itself, only Finish remains; otherwise the file is
    // passed on in order, head first.
    if (kind_ == InputKind::Export && export_->ReadWhole(file)) return Finish();
    std::uint64_t at = head.size();
    if (!PassToReader(head)) return Finish();
    std::string piece(kReadPiece, '\0');
    // Where each cache is kept once, the IDs of the file's first part tell
    // about how many the rest holds: the set makes room for them at once.
    const std::size_t idsBefore = seen_ && settings_.EachCacheOnce ? seen_->Size() : 0;
    // Starts as true where there is nothing to guess, which turns the estimate in the loop off.
    bool expected = !(seen_ && settings_.EachCacheOnce);
    while (const std::size_t got = file.ReadAt(at, piece.data(), piece.size())) {
        at += got;
        if (!Feed({piece.data(), got})) break;
        // The guess is made once, after at least 8 MiB and an eighth of the file. For a file of 80
        // MiB that is at about 10 MiB: 100,000 IDs added by then give 0.9 * 100,000 * 70 / 10 =
        // 630,000 for the rest.
        if (!expected && at >= kExpectFrom && at >= file.Size() / 8 && at < file.Size()) {
            expected = true;
            const auto added = static_cast<double>(seen_->Size() - idsBefore);
            // A little less than the guess: the table's sizes are powers of two.
            seen_->Expect(static_cast<std::size_t>(0.9 * added * static_cast<double>(file.Size() - at) /
                                                   static_cast<double>(at)));
        }
    }
    Finish();
}

void AppendSession::ReadArchive(const RandomAccessBytes& archive) {
    if (!run_) StartRecords();
    // On threads each GPX file is inflated first, so that its pieces are
    // parsed at once as a named file's are.
    std::optional<ZipGpxWhole> whole;
    // Left empty for pane text or a single thread; ReadZipGpx then gets a null pointer, and the
    // callbacks below feed each file to its reader.
    if (gpxThreads_ > 1 && !paneText_) {
        whole = ZipGpxWhole{[this] { return MakeSpool(kMaxStreamedArchive); }, kMaxStreamedArchive,
                            [this](const RandomAccessBytes& file) {
                                return ReadGpxInPieces(file, PieceReaders(), gpxThreads_, gpxPiece_);
                            }};
    }
    RefusingFile([&] {
        ReadZipGpx(archive,
                   {[&](std::string_view name) {
                        // Set before the file's first byte is read, because held failures and
                        // refusals both take the file's name from entry_.
                        entry_ = name;
                        gpx_ = NewReader(false);
                    },
                    [&](std::string_view bytes) { gpx_->Feed(bytes); }, [&] { gpx_->Finish(); }},
                   gpxThreads_ > 1, whole ? &*whole : nullptr);
    });
}

// Here the caller knows that the text is an archive's, so nothing is detected. All files go
// through the one run, and no line goes out before the last file was read: a refusal in the third
// also keeps back the lines of the first two.
void AppendSession::ReadArchivePaneText(std::string_view text) {
    Decide(InputKind::Zip);
    ForEachArchiveFileInPane(text,
                             [&](std::string_view name, std::string_view gpx) { ReadDocument(name, gpx); });
    finished_ = true;
    Deliver();
}

// The same for files whose places are already known. Each range excludes its end: start 10 and end
// 25 give the 15 characters from 10 to 24.
void AppendSession::ReadArchivePaneText(std::string_view text, std::span<const ArchiveFileInPane> files) {
    Decide(InputKind::Zip);
    for (const ArchiveFileInPane& file : files)
        ReadDocument(file.name, text.substr(file.start, file.end - file.start));
    finished_ = true;
    Deliver();
}

void AppendSession::ReadDocument(std::string_view entry, std::string_view text) {
    entry_ = entry;
    RefusingFile([&] {
        gpx_ = NewReader(true);
        gpx_->Feed(text);
        gpx_->Finish();
    });
}

// The callbacks use run_ when they are called, so StartRecords must come before the first bytes
// are fed. Children are asked for only if places_ is set by the time the reader is made.
std::unique_ptr<GpxReader> AppendSession::NewReader(bool paneText) {
    auto reader = std::make_unique<GpxReader>(
        [this](const CacheRecord& record, std::size_t line) { run_->FeedRecord(record, line); }, kept_,
        paneText, facts_);
    if (places_) {
        reader->OnChildren([this](const ChildWaypoint& child, const CacheRecord& place, std::size_t line) {
            run_->FeedChild(child, place, line);
        });
    }
    return reader;
}

// False sends Read on to pass the whole file in order, so it must mean that no record has reached
// run_ yet; otherwise records would be converted twice.
bool AppendSession::ReadGpxPieces(const RandomAccessBytes& file) {
    if (gpxThreads_ < 2 || paneText_) return false;
    bool read = false;
    RefusingFile([&] { read = ReadGpxInPieces(file, PieceReaders(), gpxThreads_, gpxPiece_); });
    return read;
}

// The readers that make builds report to the sinks they are given, while record and child lead to
// the session's one run. They get the same kept_ and facts_ as in NewReader, so both ways keep the
// same fields. The lambdas hold this, so the session must outlive them.
GpxPieceReaders AppendSession::PieceReaders() {
    GpxPieceReaders readers;
    readers.make = [this](GpxReader::RecordSink record, GpxReader::ChildSink child) {
        auto reader = std::make_unique<GpxReader>(std::move(record), kept_, false, facts_);
        if (child) reader->OnChildren(std::move(child));
        return reader;
    };
    readers.record = [this](const CacheRecord& record, std::size_t line) { run_->FeedRecord(record, line); };
    if (places_) {
        readers.child = [this](const ChildWaypoint& child, const CacheRecord& place, std::size_t line) {
            run_->FeedChild(child, place, line);
        };
    }
    return readers;
}

// The limit applies to the MemorySpool alone; makeSpool_ is called without it.
std::unique_ptr<Spool> AppendSession::MakeSpool(std::uint64_t limit) const {
    return makeSpool_ ? makeSpool_() : std::make_unique<MemorySpool>(fileName_, limit);
}

// Hands out the chosen lines and leaves in seen only their IDs besides those from before the mark:
// if 500 caches were converted and 10 chosen, at most 10 are added.
void HandOutChosen(NearestSelection& chosen, const LineSink& sink, ChildPlaces* places, SeenWaypoints* seen,
                   SeenWaypoints::Mark mark, bool eachOnce) {
    // Only the caches that go out are in the output: the IDs the runs
    // converted are put back as they were, then those chosen added.
    if (seen) seen->RollBack(mark);
    chosen.TakeInOutputOrder([&](const RankedLine& line) {
        // Where a cache's own waypoints follow it, the edition gives the lines out.
        if (places) {
            places->Cache(line.line, line.category, line.waypoint, line.prefix, line.point);
        } else if (sink) {
            sink(line.line, line.category, line.point);
        }
        // A line without a waypoint ID has nothing to remember.
        if (seen && !line.waypoint.empty()) {
            if (eachOnce) {
                seen->Insert(line.waypoint);
            } else {
                seen->Note(line.waypoint);
            }
        }
    });
}

void AppendSession::HandOutChosen() {
    // With a ranked sink the caller gets the lines in input order, and neither the places nor the
    // IDs are touched here.
    if (sinks_.ranked) return chosen_->TakeInInputOrder(sinks_.ranked);
    // The qualified name is needed: within the class, the member of the same name hides the free
    // function.
    velkor::HandOutChosen(*chosen_, sinks_.line, places_, seen_, seenBefore_, settings_.EachCacheOnce);
}

void AppendSession::Deliver() {
    // Opens the counts and the warning to callers, and keeps a later Refused from rolling back the
    // IDs.
    read_ = true;
    if (chosen_) HandOutChosen();
    // An export has no run here; its lines went through its converter.
    if (!run_) return;
    // The whole file was read: what it gave may go out now.
    if (heldLines_ && sinks_.line) {
        ForEachPiece(*heldLines_, '\n', [this](std::string_view held) {
            // A held line is 32 hex digits, the line, a NUL and the category. The digits are
            // removed first, so the first NUL found is the one that parts line and category.
            const LinePoint point = ReadHeldPoint(held);
            held.remove_prefix(kHeldPointDigits);
            const std::size_t nul = held.find('\0');
            sinks_.line(held.substr(0, nul), held.substr(nul + 1), point);
        });
    }
    heldLines_.reset();
    if (heldFailures_) {
        std::size_t line = 0, part = 0;
        // A copy, because the view of the entry is gone by the time its message comes two calls
        // later.
        std::string entryKept;
        ForEachPiece(*heldFailures_, '\0', [&](std::string_view text) {
            if (part == 0) entryKept = text;
            if (part == 1) line = static_cast<std::size_t>(std::stoull(std::string(text)));
            if (part == 2) sinks_.failure(entryKept, line, text);
            part = (part + 1) % 3;
        });
        heldFailures_.reset();
    }
}

// An export's count grows as it is read. For GPX and archives it stays 0 until Deliver, in step
// with the failures that are still held.
std::size_t AppendSession::ErrorCount() const {
    if (export_) return export_->ErrorCount();
    return run_ && read_ ? run_->ErrorCount() : 0;
}

RunTally AppendSession::Tally() const {
    if (export_) return export_->Tally();
    return run_ && read_ ? run_->Tally() : RunTally{};
}

// Unlike Tally, this also counts the lines of GPX and archives while they are still held, so it
// can serve before the end.
std::size_t AppendSession::Converted() const {
    if (export_) return export_->Tally().kept;
    return run_ ? run_->Tally().kept : 0;
}

messages::NothingKept AppendSession::Warning() const {
    // Before the end, or with no kind known, nothing can be said about what was kept.
    if (!read_ || !kind_) return {};
    return messages::NothingKeptWarning(Tally(), DetectSourceKind(sourceName_), *kind_ != InputKind::Export);
}

LeftOutCounts AppendSession::LeftOut() const {
    LeftOutCounts left = export_ ? export_->LeftOut() : run_ && read_ ? run_->LeftOut() : LeftOutCounts{};
    // Added only after reading, because until then a later line may still change which ones are
    // chosen.
    if (chosen_ && read_) left.nearest += chosen_->LeftOut();
    return left;
}

}  // namespace velkor
