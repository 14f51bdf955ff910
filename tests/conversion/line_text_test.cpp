/*
 * Checks the helpers that turn line breaks into CRLF, cut a text at its first NUL, and count or
 * visit its lines. CountLines and ForEachLine run on the same texts, as both must agree on what a
 * line is.
 */
#include "conversion/line_text.h"
#include "conversion/output_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkor {
namespace {

using namespace std::string_literals;

// CR followed by LF is one break, but LF followed by CR is two. A NUL is copied like other
// characters and does not end the text.
TEST(NormalizeLineBreaksTest, MakesEveryBreakCrLf) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"A\r\nB", "A\r\nB"},
        {"A\nB", "A\r\nB"},
        {"A\rB", "A\r\nB"},
        {"\n\r", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"A\nB\rC\r\nD", "A\r\nB\r\nC\r\nD"},
        {"A\r", "A\r\n"},
        {"\n", "\r\n"},
        {"a\0\nb"s, "a\0\r\nb"s},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeLineBreaks(c.in), c.out) << c.in;
}

TEST(LineTextTest, VisitsTheLinesThatOutputTextCounts) {
    // A lone CR does not end a line here, so "A\rB" stays whole. A CRLF at the end closes the last
    // line and opens no empty one after it.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"\r\n", {""}},
        {"A\rB\r\n", {"A\rB"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountLines(c.text), c.lines.size()) << c.text;
        std::vector<std::string> seen;
        ForEachLine(c.text, [&](std::string_view line) { seen.emplace_back(line); });
        EXPECT_EQ(seen, c.lines) << c.text;
    }
}

TEST(LineTextTest, UpToNul) {
    // The s suffix keeps the bytes after the NUL; a plain literal would end there and leave
    // nothing to cut.
    EXPECT_EQ(UpToNul("ab\0cd"s), "ab");
    EXPECT_EQ(UpToNul("abc"), "abc");
}

}  // namespace
}  // namespace velkor
