// tools/: velkor-convert, the batch converter: one Append of the window over
// one export, then one Write. Depends on conversion/ and io/ only.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/output_text.h"
#include "conversion/source_kind.h"
#include "conversion/status_figures.h"
#include "io/code_page.h"
#include "io/export_file.h"
#include "io/io_error.h"
#include "io/messages.h"
#include "io/safe_save.h"
#include "tools/convert_options.h"
#include "tools/parallel_conversion.h"

namespace velkor {
namespace {

// Output is written in pieces of this size.
constexpr std::size_t kOutputPiece = 1 << 20;
// Input is read in pieces of this size: small enough to stay in the
// processor's cache between the system's copy and the run's reading.
constexpr std::size_t kInputPiece = 256 << 10;

// Messages are Windows-1252 bytes; the terminal wants UTF-8.
void PrintError(std::string_view message) {
    const std::string text = Utf8FromCodePage(message) + '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int Convert(const ConvertOptions& options) {
    ExportStream input(options.exportPath);

    std::optional<SafeSave> save;
    if (const int inherited = InheritedDescriptor(options.outputPath); inherited >= 0) {
        save.emplace(inherited);
    } else {
        save.emplace(options.outputPath, options.append ? SaveMode::Append : SaveMode::Replace,
                     options.lockWait);
    }
    OutputText output;
    if (options.append) save->CopyPresentContent([&](std::string_view present) { output.Continue(present); });
    const auto flushIfFull = [&] {
        if (output.Pending().size() >= kOutputPiece) {
            save->Write(output.Pending());
            output.Pending().clear();
        }
    };
    const auto printFailure = [&](std::size_t line, std::string_view message) {
        if (options.printErrors) PrintError(std::to_string(line) + ": " + std::string(message));
    };
    if (DetectSourceKind(options.sourceName) == SourceKind::None && !options.quiet) {
        PrintError("velkor-convert: '" + options.sourceName +
                   "' starts with neither GC nor NC, so no record is converted (see --name)");
    }

    std::size_t errors = 0;
    // Read in small pieces rather than mapped: a piece is still in the
    // cache after the system's copy, and a file cut short meanwhile is a
    // read error, not a fault. feed says whether it wants more: nothing
    // after a NUL is read.
    const auto feedExport = [&](const std::function<bool(std::string_view)>& feed) {
        std::vector<char> chunk(kInputPiece);
        while (const std::size_t got = input.Read(chunk.data(), chunk.size())) {
            if (!feed({chunk.data(), got})) break;
        }
    };
    if (options.jobs > 1) {
        std::size_t linesBefore = 0;
        ParallelConversion run(options.sourceName, options.settings, options.jobs, options.printErrors,
                               [&](const ParallelConversion::Piece& piece) {
                                   for (const auto& [line, message] : piece.failures) {
                                       printFailure(linesBefore + line, message);
                                   }
                                   output.AppendLines(piece.output, piece.outputLines);
                                   flushIfFull();
                                   linesBefore += piece.inputLines;
                                   errors += piece.errors;
                               });
        feedExport([&](std::string_view bytes) { return run.Feed(bytes); });
        run.Finish();
    } else {
        ConversionRunner run(
            options.sourceName, options.settings,
            [&](std::string_view line) {
                output.AppendLine(line);
                flushIfFull();
            },
            printFailure);
        feedExport([&](std::string_view bytes) { return run.FeedBytes(bytes); });
        run.Finish();
        errors = run.ErrorCount();
    }
    save->Write(output.Pending());
    save->Commit();

    if (!options.quiet) PrintError(StatusLine(ComputeStatusFigures(output, errors)));
    return 0;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
    // As in the window once it is shown: number text uses the full stop.
    velkor::SetDecimalSeparator('.');
    // A file size limit is a write error to report, not a silent death.
    std::signal(SIGXFSZ, SIG_IGN);
    const velkor::ParsedArguments parsed = velkor::ParseConvertArguments({argv, argv + argc});
    if (!parsed.options) {
        const std::string text = velkor::Utf8FromCodePage(parsed.message);
        std::fputs(text.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
        return parsed.exitStatus;
    }
    try {
        return velkor::Convert(*parsed.options);
    } catch (const velkor::IoError& error) {
        velkor::PrintError("velkor-convert: " + error.Described());
    } catch (const std::exception& error) {
        velkor::PrintError(std::string("velkor-convert: ") + error.what());
    }
    return 1;
}
