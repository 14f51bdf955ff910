#include "conversion/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/line_text.h"

namespace velkor {
namespace {

// The lines in order; with `taking`, lines starting with 'a' are taken by
// the hook, which finds their end itself.
std::vector<std::string> ReadInChunks(const std::string& bytes, const std::vector<std::size_t>& cuts,
                                      bool taking = false) {
    std::vector<std::string> lines;
    const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    const auto take = [&](const char* start, const char* end) -> const char* {
        if (!taking || *start != 'a') return nullptr;
        const char* lineEnd = start;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n' && *lineEnd != '\0') ++lineEnd;
        if (lineEnd == end) return nullptr;  // its end lies beyond the chunk
        lines.emplace_back(start, lineEnd);
        return lineEnd;
    };
    LineReader reader;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        reader.Feed(std::string_view(bytes).substr(start, cut - start), keep, take);
        start = cut;
    }
    reader.Feed(std::string_view(bytes).substr(start), keep, take);
    reader.Finish(keep);
    return lines;
}

// The lines the input pane gives for the same bytes.
std::vector<std::string> PaneLines(const std::string& bytes) {
    const std::string text = NormalizeLineBreaks(bytes);
    std::vector<std::string> lines;
    ForEachLine(UpToNul(text), [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(LineReaderTest, GivesThePanesLinesWhateverTheChunks) {
    using namespace std::string_literals;
    const std::string fixed[] = {"",    "A",           "A\r\n",   "A\nB\rC\r\nD", "\n\r",    "\r\r\n",
                                 "A\r", "ab\0cd\r\n"s, "A\r\0B"s, "\r\n\r\n",     "x\r\n\ry"};
    for (const std::string& bytes : fixed) {
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            EXPECT_EQ(ReadInChunks(bytes, {cut}), PaneLines(bytes)) << "cut at " << cut;
        }
    }

    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', ','};
    for (int i = 0; i < 20000; ++i) {
        std::string bytes;
        const int length = static_cast<int>(random() % 24);
        for (int j = 0; j < length; ++j) bytes += alphabet[random() % sizeof alphabet];
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < bytes.size(); at += 1 + random() % 4) cuts.push_back(at);
        ASSERT_EQ(ReadInChunks(bytes, cuts), PaneLines(bytes));
        // Lines the hook takes are the same lines, in their place.
        ASSERT_EQ(ReadInChunks(bytes, cuts, true), PaneLines(bytes));
    }
}

}  // namespace
}  // namespace velkor
