// velkor-convert: one Append of the window over one export, then one Write.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "code_page.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "convert_options.h"
#include "decimal_separator.h"
#include "line_reader.h"
#include "line_text.h"

namespace velkor {
namespace {

constexpr qint64 kChunk = 1 << 20;

// Messages are Windows-1252 bytes; the terminal wants the locale's encoding.
void PrintError(std::string_view message) {
    const QByteArray text = FromCodePage(message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

[[noreturn]] void Fail(const std::string& what, const QString& path) {
    throw ConversionError("Datei " + ToCodePage(path) + " " + what);
}

// The POI file being written: standard output, or a file that is replaced
// (or extended) only when everything was written.
class Output {
public:
    explicit Output(const ConvertOptions& options) {
        if (options.outputPath.isEmpty()) {
            auto out = std::make_unique<QFile>();
            if (!out->open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                throw ConversionError("Stream-Write-Fehler");
            }
            device_ = std::move(out);
        } else {
            auto file = std::make_unique<QSaveFile>(options.outputPath);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                Fail("kann nicht erstellt werden", options.outputPath);
            device_ = std::move(file);
            if (options.append) CopyExisting(options.outputPath);
        }
    }

    void AddLine(std::string_view line) {
        AppendLineTo(buffer_, atLineStart_, line);
        ++breaks_;
        if (buffer_.size() >= static_cast<std::size_t>(kChunk)) Flush();
    }

    void Commit() {
        Flush();
        if (auto* file = dynamic_cast<QSaveFile*>(device_.get()); file && !file->commit()) {
            throw ConversionError("Stream-Write-Fehler");
        }
    }

    std::size_t LineCount() const { return breaks_ + 1 - (atLineStart_ ? 1 : 0); }
    std::size_t Size() const { return written_ + buffer_.size(); }

private:
    // The file's present bytes go first; their end decides how the first new
    // line is joined, as in the output pane.
    void CopyExisting(const QString& path) {
        QFile old(path);
        if (!old.exists()) return;
        if (!old.open(QIODevice::ReadOnly))
            Fail(
                "kann nicht ge\xF6"
                "ffnet werden",
                path);
        std::string lastTwo;  // the file's last two bytes so far
        for (QByteArray chunk = old.read(kChunk); !chunk.isEmpty(); chunk = old.read(kChunk)) {
            const std::string_view bytes(chunk.constData(), static_cast<std::size_t>(chunk.size()));
            // A CR LF split between two chunks counts once, too.
            if (lastTwo.ends_with('\r') && bytes.front() == '\n') ++breaks_;
            breaks_ += CountBreaks(bytes);
            lastTwo = (lastTwo + std::string(bytes.substr(bytes.size() > 2 ? bytes.size() - 2 : 0)));
            lastTwo.erase(0, lastTwo.size() - std::min<std::size_t>(lastTwo.size(), 2));
            buffer_.append(bytes);
            Flush();
        }
        if (old.error() != QFileDevice::NoError) Fail("kann nicht gelesen werden", path);
        atLineStart_ = AtLineStart(lastTwo);
    }

    void Flush() {
        if (buffer_.empty()) return;
        const auto size = static_cast<qint64>(buffer_.size());
        if (device_->write(buffer_.data(), size) != size) throw ConversionError("Stream-Write-Fehler");
        written_ += buffer_.size();
        buffer_.clear();
    }

    std::unique_ptr<QFileDevice> device_;
    std::string buffer_;
    std::size_t written_ = 0;
    std::size_t breaks_ = 0;
    bool atLineStart_ = true;
};

int Convert(const ConvertOptions& options) {
    QFile input;
    const bool fromStdin = options.exportPath == "-";
    if (fromStdin ? !input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
                  : (input.setFileName(options.exportPath),
                     !input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))) {
        Fail(
            "kann nicht ge\xF6"
            "ffnet werden",
            options.exportPath);
    }

    Output output(options);
    ConversionRunner run(
        options.sourceName, options.settings, [&](std::string_view line) { output.AddLine(line); },
        [&](std::size_t line, std::string_view message) {
            if (options.printErrors) PrintError(std::to_string(line) + ": " + std::string(message));
        });
    if (run.Kind() == SourceKind::None && !options.quiet) {
        PrintError("velkor-convert: '" + options.sourceName +
                   "' starts with neither GC nor NC, so no record is converted (see --name)");
    }

    LineReader reader;
    const LineReader::Visit feed = [&](std::string_view line) { run.Feed(line); };
    std::string chunk(static_cast<std::size_t>(kChunk), '\0');
    while (!reader.Ended()) {
        const qint64 got = input.read(chunk.data(), kChunk);
        if (got < 0) Fail("kann nicht gelesen werden", options.exportPath);
        if (got == 0) break;
        reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)), feed);
    }
    reader.Finish(feed);
    output.Commit();

    if (!options.quiet) {
        std::fprintf(stderr, "Records: %zu  Size: %zu  Errors: %zu\n", output.LineCount(), output.Size(),
                     run.ErrorCount());
    }
    return 0;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As in the window once it is shown: number text uses the full stop.
    velkor::SetDecimalSeparator('.');
    const velkor::ParsedArguments parsed = velkor::ParseConvertArguments(app.arguments());
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
        return parsed.exitStatus;
    }
    try {
        return velkor::Convert(*parsed.options);
    } catch (const std::exception& error) {
        velkor::PrintError(std::string("velkor-convert: ") + error.what());
        return 1;
    }
}
