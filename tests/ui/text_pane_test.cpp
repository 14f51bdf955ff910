#include "ui/text_pane.h"
#include "ui/pane_widget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <string>

#include "conversion/conversion_error.h"
#include "conversion/output_text.h"

namespace velkor {
namespace {

using namespace std::string_literals;

TEST(TextPaneTest, ReplaceTextNormalisesAndStopsAtNul) {
    // A final break ends a line and starts no new one: "A\r\n" counts 1, "A\r\n\r\n" 2, and an
    // unterminated tail counts too, so "A\nB\rC\r\nD" gives 4. The s suffix keeps the bytes after
    // the NUL in the input; without it the literal would end at "ab" and the case would prove
    // nothing.
    const struct {
        std::string bytes, text;
        std::size_t lines;
    } cases[] = {
        {"A\nB\rC\r\nD", "A\r\nB\r\nC\r\nD", 4},
        {"A\r\n", "A\r\n", 1},
        {"A\r\n\r\n", "A\r\n\r\n", 2},
        {"", "", 0},
        {"\r\n", "\r\n", 1},
        {"ab\0cd\r\nef"s, "ab", 1},
        {"\xFC\x80\xFF\r\n", "\xFC\x80\xFF\r\n", 1},
    };
    PaneWidget widget;
    TextPane pane(widget);
    for (const auto& c : cases) {
        pane.ReplaceText(c.bytes);
        EXPECT_EQ(pane.WholeText(), c.text);
        EXPECT_EQ(pane.LineCount(), c.lines);
    }
}

TEST(TextPaneTest, LinesComeOutWholeAndAppendKeepsTheBreakRule) {
    PaneWidget widget;
    TextPane pane(widget);
    const std::string longLine(5000, 'x');
    pane.ReplaceText("A\r\n" + longLine + "\r\n\r\nB");
    EXPECT_EQ(pane.LineCount(), 4u);
    EXPECT_EQ(pane.LineAt(0), "A");
    EXPECT_EQ(pane.LineAt(1), longLine);  // not cut to 4096 characters
    EXPECT_EQ(pane.LineAt(2), "");
    EXPECT_EQ(pane.LineAt(3), "B");

    pane.AppendLine("L1");  // no final break: one goes before the line
    // The last five bytes are B, CR, LF, L, 1, so this also proves that no break follows the
    // appended line.
    EXPECT_EQ(pane.WholeText().substr(pane.WholeText().size() - 5), "B\r\nL1");

    // An empty pane takes the other branch of the rule: each line is followed by its break.
    pane.ReplaceText("");
    pane.AppendLine("L1");
    pane.AppendLine("L2");
    EXPECT_EQ(pane.WholeText(), "L1\r\nL2\r\n");
    EXPECT_EQ(pane.LineCount(), 2u);
}

TEST(TextPaneTest, ReplacingWithTheSameTextLeavesCaretAndScrolling) {
    PaneWidget widget;
    widget.resize(300, 100);
    TextPane pane(widget);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    pane.ReplaceText(text);
    widget.setCursorPosition(150, 3);
    widget.setFirstVisibleLine(120);
    pane.ReplaceText(text);  // the same text once normalised
    int line = 0, index = 0;
    widget.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 150);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(widget.firstVisibleLine(), 120);

    // One more character makes the text differ, and the caret goes back to the first line.
    pane.ReplaceText(text + "x");
    widget.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
}

// Loading and appending go unannounced and unrecorded; typing afterwards is
// announced and can be undone as before.
// A run's lines taken into the pane in pieces are the pane's text as one
// AppendLine each would make it; given up, the pane holds what it held,
// whether or not its text ended with a break, and however much was foreseen.
TEST(TextPaneTest, OutputTakenInPiecesAndGivenUp) {
    for (const std::string before : {"", "A\r\n", "A"}) {
        PaneWidget widget, each;
        TextPane pane(widget), reference(each);
        pane.ReplaceText(before);
        reference.ReplaceText(before);
        OutputText output;
        output.Continue(pane.WholeText());
        PaneAppend appended(widget);
        for (int i = 0; i < 300; ++i) {
            const std::string line = "L" + std::to_string(i);
            output.AppendLine(line);
            reference.AppendLine(line);
            if (i % 100 == 99) {
                appended.Take(output);
                EXPECT_TRUE(output.Pending().empty());
                appended.Foresee(static_cast<std::uint64_t>(i), 1000);
            }
        }
        appended.Take(output);
        EXPECT_EQ(pane.WholeText(), reference.WholeText());
        EXPECT_EQ(output.Size(), pane.WholeText().size());

        QSignalSpy changed(&widget, &QsciScintilla::textChanged);
        appended.GiveUp();
        EXPECT_EQ(pane.WholeText(), before);
        EXPECT_EQ(changed.count(), 0);  // an emptied pane is not taken for a hand-emptied one
        output.AppendLine("late");
        appended.Take(output);  // given up, nothing more goes in
        EXPECT_EQ(pane.WholeText(), before);
    }
}

// Loading and appending go unannounced and unrecorded; typing afterwards is
// announced and can be undone as before.
TEST(TextPaneTest, TypingAfterABulkChangeIsAnnouncedAndUndoable) {
    PaneWidget widget;
    widget.show();
    widget.setFocus();
    TextPane pane(widget);
    QSignalSpy changes(&widget, &QsciScintilla::textChanged);
    pane.ReplaceText("loaded\r\n");
    pane.AppendBytes("appended\r\n");
    EXPECT_EQ(changes.count(), 0);
    // Moves the caret behind the appended text, so that the typed x lands at the very end.
    widget.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(&widget, "x");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(pane.WholeText(), "loaded\r\nappended\r\nx");
    widget.undo();
    EXPECT_EQ(pane.WholeText(), "loaded\r\nappended\r\n");
    widget.undo();  // the bulk changes left nothing to undo
    EXPECT_EQ(pane.WholeText(), "loaded\r\nappended\r\n");
}

TEST(TextPaneTest, TypedEnterMakesCrLf) {
    PaneWidget widget;
    widget.show();
    widget.setFocus();
    QTest::keyClicks(&widget, "ab");
    QTest::keyClick(&widget, Qt::Key_Return);
    QTest::keyClicks(&widget, "c");
    EXPECT_EQ(TextPane(widget).WholeText(), "ab\r\nc");
}

}  // namespace
}  // namespace velkor
