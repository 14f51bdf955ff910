#include <algorithm>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/export_piece.h"
#include "conversion/line_text.h"
#include "fuzz/fuzz_check.h"
#include "tools/parallel_conversion.h"

// The first bytes choose the dialect, the switches and the bound texts; the
// rest are the input lines.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 4) return 0;
    static const char* const kTexts[] = {"-180.0", "180.0", "8.5", "49.1", ".",  "",
                                         "1e4000", "x",     "40",  "-3",   "$10"};
    const auto text = [&](unsigned char byte) { return kTexts[byte % (sizeof kTexts / sizeof *kTexts)]; };
    velkor::FilterSettings settings;
    const unsigned bits = data[0] | (data[1] << 8);
    bool* switches[] = {&settings.KeepTraditional, &settings.KeepMulti,    &settings.KeepWebcam,
                        &settings.KeepEvent,       &settings.KeepVirtual,  &settings.KeepUnknown,
                        &settings.AddWaypointId,   &settings.AddCacheType, &settings.AddCacheSize,
                        &settings.AddText};
    for (int i = 0; i < 10; ++i) *switches[i] = (bits >> i) & 1;
    settings.LonMinText = text(data[2]);
    settings.LonMaxText = text(data[2] >> 4);
    settings.LatMinText = text(data[3]);
    settings.LatMaxText = text(data[3] >> 4);
    settings.MaxCharsText = text(data[1] >> 3);
    const char* name = (bits >> 10) % 3 == 0 ? "GC.db" : (bits >> 10) % 3 == 1 ? "nc.db" : "x.db";

    const std::string input =
        velkor::NormalizeLineBreaks(std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
    std::vector<std::string_view> lines;
    velkor::ForEachLine(input, [&](std::string_view line) { lines.push_back(line); });
    std::size_t records = 0;
    for (auto line : lines) records += !line.empty() && line.front() != '#';

    std::size_t failures = 0;
    const velkor::RunResult result =
        velkor::ConversionRun(lines, name, settings, {}, [&](std::size_t line, std::string_view) {
            FUZZ_CHECK(line >= 1 && line <= lines.size());
            ++failures;
        });
    FUZZ_CHECK(result.ErrorCount == failures);
    FUZZ_CHECK(result.ErrorCount + result.OutputLines.size() <= records);
    for (const std::string& line : result.OutputLines) {
        FUZZ_CHECK(line.find("\r\n") == std::string::npos);
        FUZZ_CHECK(line.back() == '"');
        FUZZ_CHECK(line.find(",\"") != std::string::npos);
    }

    // Streamed through the line reader, plain records taken whole, the run
    // gives the same lines and failures (the reader ends the text at a NUL,
    // the lines above do not). The raw bytes are fed, lone CR and LF included.
    const std::string_view raw(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string streamed;
    std::vector<std::size_t> failedLines;
    velkor::ConversionRunner runner(
        name, settings,
        [&](std::string_view line) {
            streamed += line;
            streamed += "\r\n";
        },
        [&](std::size_t line, std::string_view) { failedLines.push_back(line); });
    runner.FeedBytes(raw);
    runner.Finish();
    if (input.find('\0') == std::string::npos) {
        std::string expected;
        for (const std::string& line : result.OutputLines) expected += line + "\r\n";
        FUZZ_CHECK(streamed == expected);
        FUZZ_CHECK(failedLines.size() == failures);
        FUZZ_CHECK(runner.LinesFed() == lines.size());
    }

    // Cut into small pieces at any line break, on two threads, in chunks of
    // any size: the same output, failures at the same lines, an end at a NUL.
    std::string parallel;
    std::vector<std::size_t> parallelFailures;
    std::size_t linesBefore = 0;
    velkor::ParallelConversion pieces(
        name, settings, 2, true,
        [&](const velkor::ParallelConversion::Piece& piece) {
            parallel += piece.output;
            for (const auto& failure : piece.failures)
                parallelFailures.push_back(linesBefore + failure.first);
            linesBefore += piece.inputLines;
        },
        1 + data[0] % 16);
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t chunk = 1 + (data[(at + 1) % size] % 23);
        if (!pieces.Feed(raw.substr(at, chunk))) break;
        at += chunk;
    }
    pieces.Finish();
    FUZZ_CHECK(parallel == streamed);
    FUZZ_CHECK(parallelFailures == failedLines);

    // Cut where lines start, the pieces' heads handed on as the page hands
    // them and merged: the same lines, failures and figures again.
    std::string merged;
    std::vector<std::size_t> mergedFailures;
    velkor::PieceMerge::Sinks sinks;
    sinks.output = [&](velkor::ExportPiece& piece) { merged += piece.output; };
    sinks.failure = [&](std::size_t line, std::string_view) { mergedFailures.push_back(line); };
    velkor::PieceMerge merge(sinks);
    for (std::size_t from = 0; from < raw.size();) {
        std::size_t to = std::min(raw.size(), from + 1 + data[from % size] % 40);
        if (to < raw.size()) {
            const std::size_t start = velkor::FirstLineStart(raw.substr(to - 1));
            to = start == std::string_view::npos ? raw.size() : to - 1 + start;
        }
        velkor::PieceConversion run(name, settings, {true, true, true});
        run.Feed(raw.substr(from, to - from));
        velkor::ExportPiece piece = run.Finish();
        const std::string head = velkor::EncodePieceHead(piece);
        velkor::ExportPiece handed =
            velkor::DecodePiece(head, piece.output, piece.categories, piece.waypoints, settings);
        FUZZ_CHECK(handed.inputLines == piece.inputLines && handed.errors == piece.errors);
        if (!merge.Add(handed)) break;
        from = to;
    }
    FUZZ_CHECK(merged == streamed);
    FUZZ_CHECK(mergedFailures == failedLines);
    FUZZ_CHECK(merge.ErrorCount() == runner.ErrorCount());
    FUZZ_CHECK(merge.LeftOut() == runner.LeftOut());
    return 0;
}
