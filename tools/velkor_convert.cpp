// tools/: velkor-convert, the batch converter: one Append of the window over
// one export, then one Write. Depends on conversion/ and io/ only.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/cache_input.h"
#include "conversion/code_page.h"
#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/output_text.h"
#include "conversion/source_kind.h"
#include "conversion/status_figures.h"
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

// The input's name as a message names it: standard input by its --name.
std::string InputName(const ConvertOptions& options) {
    return options.exportPath == "-" ? Utf8FromCodePage(options.sourceName) : options.exportPath;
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
    const auto printFailure = [&](const std::string& where, std::string_view message) {
        if (options.printErrors) PrintError(where + ": " + std::string(message));
    };

    // The first bytes tell what the input is, whatever its name.
    std::string head;
    std::vector<char> chunk(kInputPiece);
    std::optional<InputKind> kind;
    while (!kind) {
        const std::size_t got = input.Read(chunk.data(), chunk.size());
        head.append(chunk.data(), got);
        kind = DetectInputKind(head, got == 0);
    }
    if (*kind == InputKind::Export && DetectSourceKind(options.sourceName) == SourceKind::None &&
        !options.quiet) {
        PrintError("velkor-convert: '" + options.sourceName +
                   "' starts with neither GC nor NC, so no record is converted (see --name)");
    }

    std::size_t errors = 0;
    // Read in small pieces rather than mapped: a piece is still in the
    // cache after the system's copy, and a file cut short meanwhile is a
    // read error, not a fault. feed says whether it wants more: nothing
    // after a NUL is read.
    const auto feedInput = [&](const std::function<bool(std::string_view)>& feed) {
        if (!feed(head)) return;
        while (const std::size_t got = input.Read(chunk.data(), chunk.size())) {
            if (!feed({chunk.data(), got})) break;
        }
    };
    const auto lineSink = [&](std::string_view line) {
        output.AppendLine(line);
        flushIfFull();
    };
    try {
        if (*kind == InputKind::Zip) {
            // An archive is read whole: its directory is at its end.
            std::string archive;
            feedInput([&](std::string_view bytes) {
                archive.append(bytes);
                return true;
            });
            std::string entry;
            ConversionRunner run(options.sourceName, options.settings, lineSink,
                                 [&](std::size_t line, std::string_view message) {
                                     printFailure(entry + ":" + std::to_string(line), message);
                                 });
            FeedZipGpx(archive, run,
                       [&](std::string_view name) { entry = messages::ReadableFileName(name); });
            errors = run.ErrorCount();
        } else if (options.jobs > 1 && *kind == InputKind::Export) {
            std::size_t linesBefore = 0;
            ParallelConversion run(options.sourceName, options.settings, options.jobs, options.printErrors,
                                   [&](const ParallelConversion::Piece& piece) {
                                       for (const auto& [line, message] : piece.failures) {
                                           printFailure(std::to_string(linesBefore + line), message);
                                       }
                                       output.AppendLines(piece.output, piece.outputLines);
                                       flushIfFull();
                                       linesBefore += piece.inputLines;
                                       errors += piece.errors;
                                   });
            feedInput([&](std::string_view bytes) { return run.Feed(bytes); });
            run.Finish();
        } else {
            // GPX is read on one thread: its parse is one pass from the start.
            ConversionRunner run(options.sourceName, options.settings, lineSink,
                                 [&](std::size_t line, std::string_view message) {
                                     printFailure(std::to_string(line), message);
                                 });
            CacheInput records(run);
            feedInput([&](std::string_view bytes) { return records.Feed(bytes); });
            records.Finish();
            errors = run.ErrorCount();
        }
    } catch (const GpxError& error) {
        throw IoError(messages::NotGpx(InputName(options), error));
    } catch (const ZipError& error) {
        throw IoError(messages::ZipRefused(InputName(options), error));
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
