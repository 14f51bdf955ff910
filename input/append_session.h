#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/export_piece.h"
#include "conversion/status_figures.h"
#include "input/gpx_pieces.h"
#include "input/gpx_reader.h"
#include "input/input_kind.h"
#include "input/pane_text.h"
#include "input/random_access.h"
#include "io/messages.h"

namespace velkor {

// A failed record: the archive's file that holds it (its name's bytes;
// empty for a file that is no archive), its line there, and why.
using RecordFailureSink =
    std::function<void(std::string_view entry, std::size_t line, std::string_view message)>;

// What a session tells as it reads.
struct SessionSinks {
    LineSink line;                                  // each output line
    RecordFailureSink failure;                      // each failed record
    std::function<void(InputKind kind)> kindKnown;  // once, as soon as the kind is told
    // Where given, with settings that are Ranked(): the lines the session
    // chose, in input order with their ranks, instead of line (to a
    // selection over several files). The session then leaves the waypoint
    // IDs it converted as the run noted them.
    RankedSink ranked = {};
    // Where given: the output lines of a piece merged (see MergeFrom) at
    // once, instead of line by line to line.
    std::function<void(ExportPiece& piece)> piece = {};
};

// How an export's bytes are converted, where an edition converts them
// otherwise than on one run (velkor-convert on several threads).
class ExportConverter {
public:
    virtual ~ExportConverter() = default;
    // False once a NUL has ended the text: nothing more is wanted.
    virtual bool Feed(std::string_view bytes) = 0;
    virtual void Finish() = 0;
    // The whole export as a file read anywhere, instead of Feed; false
    // leaves it to Feed. Finish follows.
    virtual bool ReadWhole(const RandomAccessBytes&) { return false; }
    virtual std::size_t ErrorCount() const = 0;
    virtual LeftOutCounts LeftOut() const = 0;
    virtual RunTally Tally() const = 0;
};
using ExportConverterFactory = std::function<std::unique_ptr<ExportConverter>(const SessionSinks& sinks)>;

// Hands out lines chosen over several files' sessions (each given the
// selection's Add as its sinks.ranked), as one session hands out its own:
// in the output's order, to places where given (which the edition then
// finishes), else to sink; seen then knows, of what was added to it since
// mark, only the chosen caches' IDs (inserted where eachOnce, else noted).
void HandOutChosen(NearestSelection& chosen, const LineSink& sink, ChildPlaces* places, SeenWaypoints* seen,
                   SeenWaypoints::Mark mark, bool eachOnce);

// One Append of one file of any kind: its bytes in (in pieces, or the whole
// file read anywhere), output lines, failed records and figures out, or one
// refusal. With settings that are Ranked(), the lines go out only once the
// file was read whole: the nearest N of the file, in the output's order,
// and only their waypoint IDs count as converted. The kind is told once from the first bytes (see
// DetectInputKind); an export is converted as it comes, GPX and archives
// hold their lines and failures until the whole file was read, so that a
// refused file gives nothing at all.
class AppendSession {
public:
    // An archive that comes as a stream is held in memory up to this size:
    // its directory comes last, so it is read once it is whole. A pocket
    // query is a few megabytes; 1 GiB is far beyond any, yet stops a stream
    // before it takes all a 32-bit process has (the page's core is one).
    static constexpr std::uint64_t kMaxStreamedArchive = std::uint64_t{1} << 30;

    // fileName: the file as messages name it (its bytes); sourceName: whose
    // first letters choose an export's dialect; seen: the waypoint IDs the
    // output holds already (see ConversionRunner), to which the session adds
    // those it converts; a refused file adds none. exports is not used where
    // seen is given: knowing a cache again takes one run in input order.
    AppendSession(std::string fileName, std::string_view sourceName, const FilterSettings& settings,
                  SessionSinks sinks, ExportConverterFactory exports = {}, SeenWaypoints* seen = nullptr);
    ~AppendSession();
    AppendSession(const AppendSession&) = delete;
    AppendSession& operator=(const AppendSession&) = delete;

    // Where what is gathered goes: an archive that comes as a stream, and
    // the lines and failures held until a file was read whole. By default in
    // memory (an archive up to kMaxStreamedArchive bytes). Before the first bytes.
    using SpoolMaker = std::function<std::unique_ptr<Spool>()>;
    void SpoolWith(SpoolMaker makeSpool) { makeSpool_ = std::move(makeSpool); }

    // Text that was decoded into UTF-8 for showing it (see PaneTextOf):
    // GPX is read as UTF-8 whatever it declares. Before the first bytes.
    void ReadAsPaneText() { paneText_ = true; }

    // A GPX file given to Read is parsed in pieces on up to this many
    // threads at once where it is large enough (see ReadGpxInPieces), and
    // with more than one an archive's files are inflated ahead on another
    // (see ReadZipGpx), with the same lines, failures and refusals. Before
    // the first bytes.
    static constexpr std::size_t kGpxPiece = 1 << 20;
    void ReadGpxOnThreads(unsigned threads, std::size_t pieceBytes = kGpxPiece) {
        gpxThreads_ = threads;
        gpxPiece_ = pieceBytes;
    }

    // Where the settings attach a cache's own waypoints (see ChildPlaces):
    // the lines are held there, across the files of a run, and given out by
    // the edition when all were read. Before the first bytes.
    void HoldFor(ChildPlaces& places) {
        places_ = &places;
        placesBefore_ = places.Checkpoint();
    }

    // The file's next bytes. Throw RefusedFile (and what the sinks throw).
    // False once an export's NUL has ended the text: nothing more is wanted.
    bool Feed(std::string_view bytes);
    void Finish();
    // The whole file, read where it is needed: an archive with seeks, not
    // into memory. Finishes the session.
    void Read(const RandomAccessBytes& file);
    // An archive as ArchivePaneText shows it (UTF-8), each file converted
    // as one document under its name. Finishes the session.
    void ReadArchivePaneText(std::string_view text);
    // The same, each file where files say it lies (see ArchivePaneText).
    void ReadArchivePaneText(std::string_view text, std::span<const ArchiveFileInPane> files);

    // An export whose pieces were converted elsewhere (see PieceConversion),
    // merged here in input order instead of Feed or Read: head, the file's
    // first bytes (complete: all of it), tells its kind. False, the session
    // untouched, where it is no export or the settings take one run over
    // the whole (EachCacheOnce, a cache's own waypoints): then read it as
    // usual. Each piece then goes to MergePiece in order, and Finish follows.
    bool MergeFrom(std::string_view head, bool complete);
    // False once a piece's NUL has ended the text: later ones are not merged.
    bool MergePiece(ExportPiece& piece);

    std::optional<InputKind> Kind() const { return kind_; }
    // Records that failed, and those left out, once the session is finished.
    std::size_t ErrorCount() const;
    LeftOutCounts LeftOut() const;
    RunTally Tally() const;
    // The caches converted so far, while the file is read too: those of GPX
    // and archives are counted before their lines go out.
    std::size_t Converted() const;
    // What the finished session warns of (see NothingKeptWarning); empty mostly.
    messages::NothingKept Warning() const;

private:
    void Decide(std::optional<InputKind> kind);
    // Hands bytes to what reads the file's kind (once it is told).
    bool PassToReader(std::string_view bytes);
    void StartRecords();
    void ReadArchive(const RandomAccessBytes& archive);
    void ReadDocument(std::string_view entry, std::string_view text);
    // A reader of one GPX document into the run (paneText: see ReadAsPaneText).
    std::unique_ptr<GpxReader> NewReader(bool paneText);
    bool ReadGpxPieces(const RandomAccessBytes& file);
    GpxPieceReaders PieceReaders();
    template <typename Step>
    void RefusingFile(const Step& step);
    // A refused file: nothing more is read, and the IDs it added are forgotten.
    void Refused();
    void Deliver();

    std::string fileName_;
    std::string sourceName_;
    FilterSettings settings_;
    FieldLengths kept_;  // of each field, what the run can use
    FactLengths facts_;  // and of each fact
    SessionSinks sinks_;
    ExportConverterFactory exports_;
    SeenWaypoints* seen_;
    SeenWaypoints::Mark seenBefore_ = 0;
    ChildPlaces* places_ = nullptr;
    ChildPlaces::Mark placesBefore_;
    bool paneText_ = false;
    unsigned gpxThreads_ = 1;
    std::size_t gpxPiece_ = kGpxPiece;
    bool finished_ = false;  // read whole, or refused
    bool read_ = false;      // read whole: what it gave has gone out

    std::optional<InputKind> kind_;
    std::string head_;  // bytes held until the kind is told
    std::unique_ptr<ExportConverter> export_;
    PieceMerge* merge_ = nullptr;  // where export_ merges pieces (MergeFrom)
    // GPX and archives: a run in the GC dialect, its lines and failures held.
    std::unique_ptr<ConversionRunner> run_;
    std::unique_ptr<GpxReader> gpx_;
    std::string entry_;  // the archive's file being read
    SpoolMaker makeSpool_;
    std::unique_ptr<Spool> spool_;  // an archive that comes as a stream
    std::unique_ptr<Spool> MakeSpool(std::uint64_t limit) const;
    // Each line followed by LF (GPX text holds none); each failure as its
    // entry, line and message, each followed by a NUL (which none holds).
    std::unique_ptr<Spool> heldLines_, heldFailures_;
    // With settings that are Ranked(): the lines chosen so far.
    std::optional<NearestSelection> chosen_;
    void HandOutChosen();
};

}  // namespace velkor
