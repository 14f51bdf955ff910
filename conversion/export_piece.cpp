/*
 * Converts whole-line pieces of an export separately and joins the results as if one run had read
 * it all. A PieceConversion gathers lines, failures and counts in one ExportPiece through
 * callbacks its run calls; Feed takes the bytes until they end or it returns false, then Finish is
 * called once. PieceMerge needs the pieces in input order, since its line numbers build on the
 * totals so far. Between workers a piece travels with a head of bytes, whose writer and reader
 * must keep the same field order.
 */
#include "conversion/export_piece.h"

#include <algorithm>
#include <cstring>

#include "conversion/extended.h"

namespace velkor {

// In the bytes a, CR, LF, b, place 2 is passed over because the LF belongs to the CR, and 3 is
// returned. A line break at the very end gives npos, as no byte follows it.
std::size_t FirstLineStart(std::string_view bytes) {
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (LineStartsAt(bytes[i - 1], bytes[i])) return i;
    }
    return std::string_view::npos;
}

// The callbacks given to the run capture this, so the object must stay where it was built. run_ is
// the last member and so is destroyed before the piece_ and noted_ it writes to. Lines are
// appended to the buffer handed in, which has to come empty for outputLines to match its text.
PieceConversion::PieceConversion(std::string_view sourceName, const FilterSettings& settings, Wanted wanted,
                                 std::string output, LineSink each)
    : wantsWaypoints_(wanted.waypoints) {
    piece_.output = std::move(output);
    FailureSink failure;
    if (wanted.failures) {
        failure = [this](std::size_t line, std::string_view message) {
            piece_.failures.emplace_back(line, std::string(message));
        };
    }
    SeenWaypoints* noted = wanted.waypoints ? &noted_ : nullptr;
    if (each) {
        run_ = std::make_unique<ConversionRunner>(
            sourceName, settings,
            [this, each = std::move(each), categories = wanted.categories, points = wanted.points](
                std::string_view line, std::string_view category, LinePoint point) {
                piece_.output.append(line).append("\r\n");
                if (categories) piece_.categories.append(category).push_back('\n');
                if (points) piece_.points.push_back(point);
                ++piece_.outputLines;
                each(line, category, point);
            },
            std::move(failure), noted);
    } else if (wanted.categories) {
        run_ = std::make_unique<ConversionRunner>(
            sourceName, settings,
            [this, points = wanted.points](std::string_view line, std::string_view category,
                                           LinePoint point) {
                piece_.output.append(line).append("\r\n");
                piece_.categories.append(category).push_back('\n');
                if (points) piece_.points.push_back(point);
                ++piece_.outputLines;
            },
            std::move(failure), noted);
    } else {
        // The run need not find the categories.
        run_ = std::make_unique<ConversionRunner>(
            sourceName, settings,
            [this, points = wanted.points](std::string_view line, LinePoint point) {
                piece_.output.append(line).append("\r\n");
                if (points) piece_.points.push_back(point);
                ++piece_.outputLines;
            },
            std::move(failure), noted);
    }
    // The selection lives in the piece so that Finish hands it out with the rest; PieceMerge::Add
    // tells a ranked piece by its presence.
    if (settings.Ranked()) {
        piece_.chosen.emplace(SelectionFor(settings));
        run_->RankInto([this](const RankedLine& line) { piece_.chosen->Add(line); });
    }
}

bool PieceConversion::Feed(std::string_view bytes) {
    if (piece_.endedByNul) return false;
    if (!run_->FeedBytes(bytes)) piece_.endedByNul = true;
    return !piece_.endedByNul;
}

// The run is finished before the counts are read, because its last line can still change them.
// piece_ is moved out, so this has to be the last call.
ExportPiece PieceConversion::Finish() {
    run_->Finish();
    piece_.inputLines = run_->LinesFed();
    piece_.errors = run_->ErrorCount();
    piece_.leftOut = run_->LeftOut();
    if (piece_.chosen) piece_.leftOut.nearest += piece_.chosen->LeftOut();
    piece_.tally = run_->Tally();
    if (wantsWaypoints_) {
        noted_.ForEachRemembered([this](std::string_view id) {
            piece_.waypoints.append(id);
            piece_.waypoints.push_back('\0');
        });
    }
    return std::move(piece_);
}

// A piece ended by a NUL is still merged itself; only later calls are refused, with the totals
// left as they are.
bool PieceMerge::Add(ExportPiece& piece) {
    if (ended_) return false;
    if (sinks_.failure) {
        for (const auto& [line, message] : piece.failures) sinks_.failure(lines_ + line, message);
    }
    // A piece with a selection never reaches sinks_.output, even where no ranked sink is set.
    if (piece.chosen) {
        if (sinks_.ranked) piece.chosen->TakeInInputOrder(sinks_.ranked);
    } else if (sinks_.output) {
        sinks_.output(piece);
    }
    if (sinks_.seen) {
        for (std::string_view ids = piece.waypoints; !ids.empty();) {
            const std::size_t end = ids.find('\0');
            sinks_.seen->Note(ids.substr(0, end));
            ids.remove_prefix(std::min(ids.size(), end + 1));
        }
    }
    lines_ += piece.inputLines;
    errors_ += piece.errors;
    leftOut_ += piece.leftOut;
    tally_ += piece.tally;
    ended_ = piece.endedByNul;
    return !ended_;
}

namespace {

// Numbers as eight bytes, least significant first; texts after their length.
class PieceWriter {
public:
    explicit PieceWriter(std::string& out) : out_(out) {}
    void Number(std::uint64_t value) {
        // Shifts instead of a memory copy give the same bytes whatever the processor's byte order:
        // 258 becomes 2, 1 and six zero bytes.
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(value >> (8 * i)));
    }
    void Signed(std::int64_t value) { Number(static_cast<std::uint64_t>(value)); }
    void Text(std::string_view text) {
        Number(text.size());
        out_.append(text);
    }

private:
    std::string& out_;
};

// Reads what PieceWriter wrote; beyond the end, zeros and empty texts.
class PieceReader {
public:
    explicit PieceReader(std::string_view in) : in_(in) {}
    std::uint64_t Number() {
        std::uint64_t value = 0;
        // A number cut short is not read in part: the rest is dropped, so every later read gives 0
        // or an empty text.
        if (in_.size() < 8) {
            in_ = {};
            return 0;
        }
        for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(in_[i])} << (8 * i);
        in_.remove_prefix(8);
        return value;
    }
    std::size_t Size() { return static_cast<std::size_t>(Number()); }
    std::int64_t Signed() { return static_cast<std::int64_t>(Number()); }
    std::string_view Text() {
        const std::size_t told = Size();  // before the size of what is left
        // A length of 500 with 20 bytes left gives those 20. The view points into the reader's
        // input, so it lasts only as long as those bytes.
        const std::size_t size = std::min(told, in_.size());
        const std::string_view text = in_.substr(0, size);
        in_.remove_prefix(size);
        return text;
    }

private:
    std::string_view in_;
};

// The figures in one order for both directions.
template <typename Piece, typename Each>
void EachFigure(Piece& piece, const Each& each) {
    // These 17 figures fill the head's first 136 bytes. A figure added here is both written and
    // read, but it must be a std::size_t, as the list takes pointers of one type only.
    for (auto* figure :
         {&piece.outputLines, &piece.inputLines, &piece.errors, &piece.leftOut.box, &piece.leftOut.type,
          &piece.leftOut.status, &piece.leftOut.repeats, &piece.leftOut.distance, &piece.leftOut.unsolved,
          &piece.leftOut.facts, &piece.leftOut.lacking, &piece.leftOut.nearest, &piece.tally.records,
          &piece.tally.typed, &piece.tally.otherKind, &piece.tally.kept, &piece.tally.children})
        each(*figure);
}

}  // namespace

// Without failures or a selection the head is 168 bytes: the 17 figures, the NUL flag, bytesRead,
// the failure count and the selection flag, eight bytes each.
std::string EncodePieceHead(ExportPiece& piece) {
    std::string bytes;
    PieceWriter out(bytes);
    EachFigure(piece, [&out](std::size_t figure) { out.Number(figure); });
    out.Number(piece.endedByNul ? 1 : 0);
    out.Number(piece.bytesRead);
    out.Number(piece.failures.size());
    for (const auto& [line, message] : piece.failures) {
        out.Number(line);
        out.Text(message);
    }
    out.Number(piece.chosen ? 1 : 0);
    if (piece.chosen) {
        std::size_t count = 0;
        // The count stands before the lines but is known only after the pass over them, so they
        // are gathered in a string of their own first.
        std::string lines;
        PieceWriter chosen(lines);
        piece.chosen->TakeInInputOrder([&](const RankedLine& line) {
            ++count;
            chosen.Text(line.line);
            chosen.Text(line.category);
            chosen.Text(line.waypoint);
            chosen.Number(line.prefix);
            chosen.Signed(line.rank.distanceMm);
            chosen.Number(line.rank.segment);
            chosen.Signed(line.rank.alongMm);
            chosen.Signed(line.rank.routeMm);
            chosen.Number(BitCast<std::uint64_t>(line.point.longitude));
            chosen.Number(BitCast<std::uint64_t>(line.point.latitude));
        });
        out.Number(count);
        bytes.append(lines);
    }
    return bytes;
}

// leftOut.nearest already includes the first selection's count, added by Finish, so the rebuilt
// selection's count is not added again.
ExportPiece DecodePiece(std::string_view bytes, std::string output, std::string categories,
                        std::string waypoints, const FilterSettings& settings) {
    ExportPiece piece;
    PieceReader in(bytes);
    EachFigure(piece, [&in](std::size_t& figure) { figure = in.Size(); });
    piece.endedByNul = in.Number() != 0;
    piece.bytesRead = in.Number();
    piece.output = std::move(output);
    piece.categories = std::move(categories);
    piece.waypoints = std::move(waypoints);
    const std::size_t failures = in.Size();
    // A wrong count could ask for billions of rounds, since reads past the end just give zeros.
    // The second test bounds them, and a true head never meets it: each failure takes at least 16
    // bytes.
    for (std::size_t i = 0; i < failures && i <= bytes.size(); ++i) {
        const std::size_t line = in.Size();
        piece.failures.emplace_back(line, std::string(in.Text()));
    }
    if (in.Number() != 0) {
        // Added again in input order, the selection keeps what it kept.
        piece.chosen.emplace(SelectionFor(settings));
        const std::size_t count = in.Size();
        // The same bound holds here, where a line takes at least 80 bytes: three text lengths and
        // seven numbers.
        for (std::size_t i = 0; i < count && i <= bytes.size(); ++i) {
            RankedLine line;
            line.line = in.Text();
            line.category = in.Text();
            line.waypoint = in.Text();
            line.prefix = in.Size();
            line.rank.distanceMm = in.Signed();
            line.rank.segment = in.Number();
            line.rank.alongMm = in.Signed();
            line.rank.routeMm = in.Signed();
            line.point.longitude = BitCast<double>(in.Number());
            line.point.latitude = BitCast<double>(in.Number());
            piece.chosen->Add(line);
        }
    }
    return piece;
}

}  // namespace velkor
