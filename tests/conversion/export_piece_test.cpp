#include "conversion/export_piece.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkor {
namespace {

// Every figure and every line one run over a text gives, or its pieces merged.
struct Outcome {
    std::vector<std::string> lines;  // "line|category"
    std::vector<std::string> failures;
    std::size_t errors = 0;
    LeftOutCounts leftOut;
    RunTally tally;
    std::vector<std::string> ids;    // the IDs converted, as the output's set notes them
    std::vector<std::string> after;  // a later run's lines that leaves repeats out of that set
};

bool operator==(const RunTally& a, const RunTally& b) {
    return a.records == b.records && a.typed == b.typed && a.otherKind == b.otherKind && a.kept == b.kept &&
           a.children == b.children;
}

// A record of an export: no, text, owner, difficulty, terrain, lat, lon, type, waypoint, size.
std::string Record(const std::string& id, const char* lat, const char* lon,
                   const char* type = "Traditional Cache") {
    return "1,\"" + id + "\",o,1,1," + lat + "," + lon + "," + type + "," + id + ",Micro";
}

// The lines that a run over the rest of the IDs keeps, leaving out repeats of seen.
std::vector<std::string> Later(SeenWaypoints& seen) {
    FilterSettings settings;
    settings.EachCacheOnce = true;
    std::vector<std::string> lines;
    ConversionRunner run(
        "GC.db", settings, [&](std::string_view line) { lines.emplace_back(line); }, {}, &seen);
    run.FeedBytes(Record("GC1", "50.01", "8") + "\n" + Record("GCnew", "50.01", "8") + "\n" +
                  Record("GC7", "50.01", "8") + "\n");
    run.Finish();
    return lines;
}

void Finish(Outcome& outcome, SeenWaypoints& seen, NearestSelection* chosen) {
    if (chosen) {
        chosen->TakeInOutputOrder([&](const RankedLine& line) {
            outcome.lines.push_back(std::string(line.line) + "|" + std::string(line.category));
        });
        outcome.leftOut.nearest += chosen->LeftOut();
    }
    seen.ForEachRemembered([&](std::string_view id) { outcome.ids.emplace_back(id); });
    outcome.after = Later(seen);
}

// One run over the whole text, as one Append converts it.
Outcome OneRun(const std::string& text, const FilterSettings& settings) {
    Outcome outcome;
    SeenWaypoints seen;
    std::optional<NearestSelection> chosen;
    ConversionRunner run(
        "GC.db", settings,
        [&](std::string_view line, std::string_view category) {
            outcome.lines.push_back(std::string(line) + "|" + std::string(category));
        },
        [&](std::size_t line, std::string_view message) {
            outcome.failures.push_back(std::to_string(line) + ": " + std::string(message));
        },
        &seen);
    if (settings.Ranked()) {
        chosen.emplace(SelectionFor(settings));
        run.RankInto([&](const RankedLine& line) { chosen->Add(line); });
    }
    run.FeedBytes(text);
    run.Finish();
    outcome.errors = run.ErrorCount();
    outcome.leftOut = run.LeftOut();
    outcome.tally = run.Tally();
    Finish(outcome, seen, chosen ? &*chosen : nullptr);
    return outcome;
}

// The text cut at cuts, each piece converted alone (through its bytes
// where encoded, as the page hands pieces between workers) and merged.
Outcome Merged(const std::string& text, const FilterSettings& settings, const std::vector<std::size_t>& cuts,
               bool encoded) {
    Outcome outcome;
    SeenWaypoints seen;
    std::optional<NearestSelection> chosen;
    if (settings.Ranked()) chosen.emplace(SelectionFor(settings));
    PieceMerge::Sinks sinks;
    sinks.output = [&](ExportPiece& piece) {
        ForEachPieceLine(piece, [&](std::string_view line, std::string_view category, LinePoint) {
            outcome.lines.push_back(std::string(line) + "|" + std::string(category));
        });
    };
    sinks.failure = [&](std::size_t line, std::string_view message) {
        outcome.failures.push_back(std::to_string(line) + ": " + std::string(message));
    };
    if (chosen) sinks.ranked = [&](const RankedLine& line) { chosen->Add(line); };
    sinks.seen = &seen;
    PieceMerge merge(sinks);
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
        PieceConversion run("GC.db", settings, {true, true, true});
        run.Feed(std::string_view(text).substr(from, to - from));
        ExportPiece piece = run.Finish();
        if (encoded) {
            const std::string head = EncodePieceHead(piece);
            piece = DecodePiece(head, piece.output, piece.categories, piece.waypoints, settings);
        }
        merge.Add(piece);
        from = to;
    }
    outcome.errors = merge.ErrorCount();
    outcome.leftOut = merge.LeftOut();
    outcome.tally = merge.Tally();
    Finish(outcome, seen, chosen ? &*chosen : nullptr);
    return outcome;
}

// Where a line starts: after an LF, or after a CR that no LF follows.
std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i - 1] == '\n' || (text[i - 1] == '\r' && text[i] != '\n')) starts.push_back(i);
    }
    return starts;
}

// Pieces cut wherever a line starts, one cut or several, give every figure
// one run gives: lines and categories, failures at their lines, the counts
// of what was left out and why, the tally the warnings read, the IDs a later
// run leaves out as repeats, and the nearest N over all of them.
TEST(PieceMergeTest, PiecesGiveWhatOneRunGives) {
    std::string mixed;
    const char* breaks[] = {"\r\n", "\n", "\r", "\r\n"};
    const char* latitudes[] = {"50.03", "bad", "50.01", "60", "50.02", "50.001", "x", "50.04"};
    const char* types[] = {"Traditional Cache", "Multi-cache", "Traditional Cache",
                           "Event Cache",       "Whatever",    "Traditional Cache"};
    for (int i = 0; i < 24; ++i) {
        if (i % 9 == 4)
            mixed += "# a comment";
        else if (i % 11 == 6)
            mixed += "1,short";  // a failure of its own kind
        else
            mixed += Record("GC" + std::to_string(i % 10), latitudes[i % 8], "8", types[i % 6]);
        mixed += breaks[i % 4];
    }
    // A NUL ends the text, in the middle of a piece.
    const std::string nul = Record("GC1", "50", "8") + "\r\n" + Record("GC2", "50", "8") + "\r\n" +
                            std::string("\0", 1) + Record("GC3", "50", "8") + "\r\n" +
                            Record("GC4", "50", "8");

    FilterSettings plain;
    FilterSettings near = plain;
    near.NearLatitudeText = "50";
    near.NearLongitudeText = "8";
    near.WithinText = "10";
    near.KeepMulti = false;
    FilterSettings nearest = near;
    nearest.NearestText = "3";
    FilterSettings ordered = near;
    ordered.Order = OutputOrder::Distance;
    FilterSettings box = plain;
    box.LatMaxText = "55";
    box.KeepOther = true;
    box.AddCacheSize = false;

    const struct {
        const char* name;
        const std::string& text;
        const FilterSettings& settings;
    } cases[] = {
        {"plain", mixed, plain},         {"near a place", mixed, near}, {"the nearest 3", mixed, nearest},
        {"by distance", mixed, ordered}, {"the box", mixed, box},       {"a NUL", nul, plain},
    };
    for (const auto& c : cases) {
        const Outcome one = OneRun(c.text, c.settings);
        std::vector<std::vector<std::size_t>> cutSets;
        const std::vector<std::size_t> starts = LineStarts(c.text);
        for (const std::size_t at : starts) cutSets.push_back({at});
        cutSets.push_back(starts);  // a piece for every line
        cutSets.push_back({});
        for (std::size_t k = 0; k < cutSets.size(); ++k) {
            const Outcome merged = Merged(c.text, c.settings, cutSets[k], k % 2 == 1);
            const std::string where = std::string(c.name) + ", cut " +
                                      (cutSets[k].empty() ? "nowhere" : std::to_string(cutSets[k][0]));
            EXPECT_EQ(merged.lines, one.lines) << where;
            EXPECT_EQ(merged.failures, one.failures) << where;
            EXPECT_EQ(merged.errors, one.errors) << where;
            EXPECT_EQ(merged.leftOut, one.leftOut) << where;
            EXPECT_TRUE(merged.tally == one.tally) << where;
            EXPECT_EQ(merged.ids, one.ids) << where;
            EXPECT_EQ(merged.after, one.after) << where;
        }
    }
}

// The cases above must have something to compare: failures at several
// lines, every step leaving some out, repeats for the later run.
TEST(PieceMergeTest, TheTableCoversEveryFigure) {
    std::string text;
    const char* latitudes[] = {"50.03", "bad", "50.01", "60"};
    for (int i = 0; i < 8; ++i) text += Record("GC" + std::to_string(i), latitudes[i % 4], "8") + "\r\n";
    FilterSettings near;
    near.NearLatitudeText = "50";
    near.NearLongitudeText = "8";
    near.NearestText = "1";
    const Outcome one = OneRun(text, near);
    EXPECT_EQ(one.failures.size(), 2u);
    EXPECT_EQ(one.leftOut.distance, 2u);
    EXPECT_EQ(one.leftOut.nearest, 3u);
    EXPECT_EQ(one.lines.size(), 1u);
    // The runs note every ID they converted: the later run leaves GC7 out,
    // not GC1, which failed.
    EXPECT_EQ(OneRun(text, FilterSettings{}).after.size(), 2u);
}

// A piece's bytes hold every figure and text, the chosen lines included.
TEST(PieceMergeTest, APieceComesBackFromItsBytes) {
    FilterSettings settings;
    settings.NearLatitudeText = "50";
    settings.NearLongitudeText = "8";
    settings.NearestText = "2";
    PieceConversion run("GC.db", settings, {true, true, true});
    run.Feed(Record("GCa", "50.02", "8") + "\n" + Record("GCb", "y", "8") + "\n" +
             Record("GCc", "50.01", "8") + "\n" + Record("GCd", "50.03", "8") + "\n" + std::string("\0", 1));
    ExportPiece piece = run.Finish();
    ASSERT_TRUE(piece.endedByNul);
    const std::size_t inputLines = piece.inputLines;
    const std::string head = EncodePieceHead(piece);
    ExportPiece back = DecodePiece(head, piece.output, piece.categories, piece.waypoints, settings);
    EXPECT_EQ(back.output, piece.output);
    EXPECT_TRUE(back.endedByNul);
    EXPECT_EQ(back.inputLines, inputLines);
    EXPECT_EQ(back.errors, 1u);
    EXPECT_EQ(back.leftOut.nearest, 1u);
    EXPECT_EQ(back.tally.kept, 3u);
    ASSERT_EQ(back.failures.size(), 1u);
    EXPECT_EQ(back.failures[0].first, 2u);
    std::string chosen;
    back.chosen->TakeInOutputOrder(
        [&](const RankedLine& line) { chosen += std::string(line.waypoint) + " "; });
    EXPECT_EQ(chosen, "GCa GCc ");
    // A head cut short gives a piece, never a read beyond it.
    const std::string bytes = EncodePieceHead(back);
    for (std::size_t size = 0; size < bytes.size(); size += 7)
        DecodePiece(bytes.substr(0, size), {}, {}, {}, settings);
}

// Every edition cuts where a line starts: never between CR and LF, never
// before the first byte's line has ended.
TEST(PieceMergeTest, APieceIsCutWhereALineStarts) {
    const struct {
        std::string bytes;
        std::size_t start;
    } cases[] = {
        {"a\nb", 2},
        {"a\r\nb", 3},
        {"a\rb", 2},
        {"\r\n", std::string::npos},
        {"\n\r\n", 1},
        {"\r\r\n", 1},
        {"abc", std::string::npos},
        {"\r", std::string::npos},
        {"ab\r\r", 3},
        {"", std::string::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstLineStart(c.bytes), c.start) << c.bytes;
}

}  // namespace
}  // namespace velkor
