#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/nearest_selection.h"
#include "conversion/seen_waypoints.h"

// A piece of an export (whole lines) converted on a run of its own, and the
// merge of such pieces in input order into what one run over the whole
// export gives: the same output lines, failures numbered over the whole
// text, and the same error count, left-out counts and tally. velkor-convert
// converts its pieces on threads, the page on workers of its own.
namespace velkor {

// Whether a line starts at a byte, given the byte before it: after an LF,
// or after a CR that no LF follows (a CR LF is never cut). Every edition
// cuts pieces only there, so that each holds whole lines.
constexpr bool LineStartsAt(char before, char at) { return before == '\n' || (before == '\r' && at != '\n'); }
// The first place from 1 on where a line starts in bytes (bytes[0] being
// the byte before it); npos where none does.
std::size_t FirstLineStart(std::string_view bytes);

// What a piece gave.
struct ExportPiece {
    std::string output;  // each output line followed by CR LF
    std::size_t outputLines = 0;
    std::string categories;  // each output line's category followed by LF, where wanted
    // Each output line's point, where wanted (a piece decoded from another
    // worker's head has none: its points went their own way, to the plot).
    std::vector<LinePoint> points;
    std::size_t inputLines = 0;  // lines of the piece, for the line numbers of later pieces
    std::size_t errors = 0;
    LeftOutCounts leftOut;
    RunTally tally;
    std::vector<std::pair<std::size_t, std::string>> failures;  // line within the piece (from 1), message
    // The waypoint IDs the piece converted, each followed by a NUL, where
    // wanted: the output's set knows them for a later run that leaves
    // repeats out.
    std::string waypoints;
    bool endedByNul = false;      // a NUL ended the text: no later piece counts
    std::uint64_t bytesRead = 0;  // of a file read in slices, this piece's share
    // With settings that are Ranked(): the piece's nearest lines instead of
    // output (leftOut counts those it left out).
    std::optional<NearestSelection> chosen;
};

// One piece's run. Settings with EachCacheOnce or that attach a cache's own
// waypoints are no piece's: each depends on every line before.
class PieceConversion {
public:
    struct Wanted {
        bool categories = true;
        bool failures = true;
        bool waypoints = false;
        bool points = false;  // only the page plots them
    };
    // output: a buffer to reuse for the piece's output; each: where given,
    // each output line also goes there as it is made.
    PieceConversion(std::string_view sourceName, const FilterSettings& settings, Wanted wanted,
                    std::string output = {}, LineSink each = {});
    PieceConversion(const PieceConversion&) = delete;
    PieceConversion& operator=(const PieceConversion&) = delete;

    // The piece's next bytes; false once a NUL has ended the text.
    bool Feed(std::string_view bytes);
    // Converts the last line and hands out what the piece gave.
    ExportPiece Finish();
    // The output made so far (its buffer may be reserved).
    std::string& Output() { return piece_.output; }

private:
    ExportPiece piece_;
    SeenWaypoints noted_;
    bool wantsWaypoints_;
    std::unique_ptr<ConversionRunner> run_;
};

// The pieces of one export, merged in input order.
class PieceMerge {
public:
    struct Sinks {
        // A piece's output lines (output, outputLines, categories), in
        // order; may take them.
        std::function<void(ExportPiece& piece)> output;
        FailureSink failure;            // each failure, its line counted over the whole text
        RankedSink ranked;              // the lines the pieces chose, in input order
        SeenWaypoints* seen = nullptr;  // notes the IDs the pieces converted
    };
    explicit PieceMerge(Sinks sinks) : sinks_(std::move(sinks)) {}

    // The next piece in input order. False once a piece's NUL has ended the
    // text: the pieces after it are not merged.
    bool Add(ExportPiece& piece);

    bool Ended() const { return ended_; }
    std::size_t LinesMerged() const { return lines_; }
    std::size_t ErrorCount() const { return errors_; }
    const LeftOutCounts& LeftOut() const { return leftOut_; }
    const RunTally& Tally() const { return tally_; }

private:
    Sinks sinks_;
    bool ended_ = false;
    std::size_t lines_ = 0;
    std::size_t errors_ = 0;
    LeftOutCounts leftOut_;
    RunTally tally_;
};

// Each of a piece's output lines with its category (empty where its
// categories were not kept) and its point (none where not kept), for a sink
// that takes lines one by one (use(line, category, point)). Inline: it runs
// for every line merged.
template <typename Use>
void ForEachPieceLine(const ExportPiece& piece, const Use& use) {
    std::string_view lines = piece.output, categories = piece.categories;
    for (std::size_t i = 0; i < piece.outputLines; ++i) {
        const std::size_t lineEnd = lines.find("\r\n"), categoryEnd = categories.find('\n');
        use(lines.substr(0, lineEnd), categories.substr(0, categoryEnd),
            i < piece.points.size() ? piece.points[i] : LinePoint{});
        lines.remove_prefix(std::min(lines.size(), lineEnd + 2));
        categories.remove_prefix(std::min(categories.size(), categoryEnd + 1));
    }
}

// A piece as bytes, for handing it from one worker's memory to another's
// (the page's), and back: its head holds every figure, the failures and the
// chosen lines with their ranks (taken from piece); its three large texts
// (output, categories, waypoints) travel as they are, not copied once more.
// The settings are the piece's, whose selection the chosen lines are put
// into again. A head that EncodePieceHead did not make gives some piece,
// never a read beyond its bytes.
std::string EncodePieceHead(ExportPiece& piece);
ExportPiece DecodePiece(std::string_view head, std::string output, std::string categories,
                        std::string waypoints, const FilterSettings& settings);

}  // namespace velkor
