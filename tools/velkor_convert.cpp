// tools/: velkor-convert, the batch converter: one Append of the window over
// one export, then one Write. Depends on conversion/ and io/ only.
#include <QString>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/line_reader.h"
#include "conversion/output_text.h"
#include "conversion/status_figures.h"
#include "io/code_page.h"
#include "io/export_file.h"
#include "io/io_error.h"
#include "io/messages.h"
#include "io/safe_save.h"
#include "tools/convert_options.h"

namespace velkor {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Messages are Windows-1252 bytes; the terminal wants the locale's encoding.
void PrintError(std::string_view message) {
    const QByteArray text = FromCodePage(message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

int Convert(const ConvertOptions& options) {
    ExportStream input(options.exportPath);

    std::optional<SafeSave> save;
    if (options.outputPath.empty()) {
        save.emplace();
    } else {
        save.emplace(options.outputPath, options.append ? SaveMode::Append : SaveMode::Replace,
                     options.lockWait);
    }
    OutputText output;
    if (options.append) save->CopyPresentContent([&](std::string_view present) { output.Continue(present); });

    ConversionRunner run(
        options.sourceName, options.settings,
        [&](std::string_view line) {
            output.AppendLine(line);
            if (output.Pending().size() >= kChunk) {
                save->Write(output.Pending());
                output.Pending().clear();
            }
        },
        [&](std::size_t line, std::string_view message) {
            if (options.printErrors) PrintError(std::to_string(line) + ": " + std::string(message));
        });
    if (run.Kind() == SourceKind::None && !options.quiet) {
        PrintError("velkor-convert: '" + options.sourceName +
                   "' starts with neither GC nor NC, so no record is converted (see --name)");
    }

    LineReader reader;
    const LineReader::Visit feed = [&](std::string_view line) { run.Feed(line); };
    if (const std::string_view whole = input.Mapped(); !whole.empty()) {
        reader.Feed(whole, feed);
    } else {
        std::vector<char> chunk(kChunk);
        while (!reader.Ended()) {
            const std::size_t got = input.Read(chunk.data(), chunk.size());
            if (got == 0) break;
            reader.Feed(std::string_view(chunk.data(), got), feed);
        }
    }
    reader.Finish(feed);
    save->Write(output.Pending());
    save->Commit();

    if (save->BrokeHardLinks() && !options.quiet) PrintError(messages::HardLinksKeepOldText(options.outputPath));
    if (!options.quiet) PrintError(StatusLine(ComputeStatusFigures(output, run.ErrorCount())));
    return 0;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
    // As in the window once it is shown: number text uses the full stop.
    velkor::SetDecimalSeparator('.');
    const velkor::ParsedArguments parsed = velkor::ParseConvertArguments({argv, argv + argc});
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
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
