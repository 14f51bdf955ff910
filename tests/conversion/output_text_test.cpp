/*
 * Checks that OutputText carries on a text that already exists. Continue takes the present
 * content, in one piece or more, before lines are added; Pending then gives only the added bytes,
 * while Size and LineCount cover both. The tests compare these with the joined text, with other
 * ways of feeding the same content, and with the status figures computed from it.
 */
#include "conversion/output_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/status_figures.h"

namespace velkor {
namespace {

// After text without a final break, the break goes before the new line and none follows it: "X"
// plus "L1" makes Pending "\r\nL1".
TEST(OutputTextTest, AppendKeepsAMissingFinalBreakMissing) {
    const struct {
        std::string before, line, after;
    } cases[] = {
        {"", "L1", "L1\r\n"},   {"L1\r\n", "L2", "L1\r\nL2\r\n"},
        {"X", "L1", "X\r\nL1"}, {"X\r\nL1", "L2", "X\r\nL1\r\nL2"},
        {"", "", "\r\n"},       {"X", "", "X\r\n"},
    };
    for (const auto& c : cases) {
        OutputText text;
        text.Continue(c.before);
        text.AppendLine(c.line);
        const std::string whole = c.before + text.Pending();
        EXPECT_EQ(whole, c.after) << c.before;
        EXPECT_EQ(text.Size(), whole.size()) << c.before;
        EXPECT_EQ(text.LineCount(), CountLines(whole)) << c.before;
    }
}

// A file's present content arrives in pieces of any size; the counts must
// not depend on where the pieces are cut, a CR LF split in two included.
TEST(OutputTextTest, PresentTextInPiecesCountsAsAWhole) {
    // Four lines, as the lone CR does not end one; the added "L" makes the five expected below.
    const std::string present = "A\r\nB\r\n\r\nC\rD\r\n";
    for (std::size_t cut = 0; cut <= present.size(); ++cut) {
        OutputText whole, pieces;
        whole.Continue(present.substr(0, 5));
        whole.Continue(present.substr(5));
        pieces.Continue(present.substr(0, cut));
        pieces.Continue(present.substr(cut));
        pieces.AppendLine("L");
        whole.AppendLine("L");
        EXPECT_EQ(pieces.LineCount(), 5u) << cut;
        EXPECT_EQ(pieces.Pending(), "L\r\n") << cut;
        EXPECT_EQ(pieces.Size(), whole.Size()) << cut;
    }
}

TEST(OutputTextTest, LinesAddedAtOnceAreLinesAddedOneByOne) {
    // {""} is one empty line, joined to a single CR LF with a count of 1; {} is empty text with a
    // count of 0 and must change nothing.
    const std::vector<std::vector<std::string>> blocks = {
        {"L1", "L2"}, {"L3", "", "L5"}, {""}, {"", "L4"}, {}};
    for (const std::string before : {"", "X", "X\r\n"}) {
        OutputText oneByOne, atOnce;
        oneByOne.Continue(before);
        atOnce.Continue(before);
        std::string pieces;
        for (const auto& block : blocks) {
            std::string joined;
            for (const auto& line : block) {
                oneByOne.AppendLine(line);
                joined += line + "\r\n";
            }
            atOnce.AppendLines(joined, block.size());
        }
        EXPECT_EQ(atOnce.Pending(), oneByOne.Pending()) << before;
        EXPECT_EQ(atOnce.LineCount(), oneByOne.LineCount()) << before;
        EXPECT_EQ(atOnce.Size(), oneByOne.Size()) << before;
    }
}

TEST(OutputTextTest, StatusFiguresCountTheWholeOutputAndTheRunsErrors) {
    OutputText text;
    // With no final break after X, each added line brings its break in front: 1 + 2 + 30 + 2 + 30
    // = 65 bytes in three records.
    text.Continue("X");
    text.AppendLine(std::string(30, 'a'));
    text.AppendLine(std::string(30, 'b'));
    const StatusFigures figures = ComputeStatusFigures(text, 4);
    EXPECT_EQ(figures.records, 3u);
    EXPECT_EQ(figures.size, 1u + 2 + 30 + 2 + 30);
    EXPECT_EQ(figures.errors, 4u);
    EXPECT_EQ(StatusLine(figures), "Records: 3  Size: 65  Errors: 4");
}

}  // namespace
}  // namespace velkor
