/*
 * Checks line-break normalisation against a plain byte loop, then demands that the streaming
 * reader, given the raw bytes, finds the same lines as splitting the normalised text does.
 */
#include <string>
#include <vector>

#include "conversion/line_reader.h"
#include "conversion/line_text.h"
#include "conversion/output_text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = velkor::NormalizeLineBreaks(bytes);
    // Every CR is followed by LF and every LF follows a CR; nothing else changed.
    std::string expected;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r') {
            expected += "\r\n";
            // CR LF is one break, so its LF is stepped over: "a\r\n\nb" gives two breaks, not
            // three.
            if (i + 1 < size && bytes[i + 1] == '\n') ++i;
        } else if (bytes[i] == '\n') {
            expected += "\r\n";
        } else {
            expected += bytes[i];
        }
    }
    FUZZ_CHECK(text == expected);

    // The streaming reader, fed in two pieces, gives the pane's lines.
    std::vector<std::string> paneLines, streamed;
    velkor::ForEachLine(velkor::UpToNul(text), [&](std::string_view line) { paneLines.emplace_back(line); });
    FUZZ_CHECK(paneLines.size() == velkor::CountLines(velkor::UpToNul(text)));
    velkor::LineReader reader;
    const velkor::LineReader::Visit keep = [&](std::string_view line) { streamed.emplace_back(line); };
    // The cut lies anywhere from 0 to size, both included: a piece may be empty, and a CR may end
    // the first piece with its LF starting the second.
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    reader.Feed(std::string_view(bytes).substr(0, cut), keep);
    reader.Feed(std::string_view(bytes).substr(cut), keep);
    reader.Finish(keep);
    FUZZ_CHECK(streamed == paneLines);
    return 0;
}
