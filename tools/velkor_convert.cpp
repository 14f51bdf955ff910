// tools/: velkor-convert, the batch converter: one Append of the window for
// each file of any kind, then one Write. Depends on conversion/, input/ and io/.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/category_files.h"
#include "conversion/child_places.h"
#include "conversion/code_page.h"
#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/export_piece.h"
#include "conversion/failure.h"
#include "conversion/output_text.h"
#include "conversion/poi_format.h"
#include "conversion/poi_lines.h"
#include "conversion/source_kind.h"
#include "conversion/status_figures.h"
#include "input/append_session.h"
#include "input/input_kind.h"
#include "input/refused_file.h"
#include "input/route_reader.h"
#include "io/export_file.h"
#include "io/file_set.h"
#include "io/io_error.h"
#include "io/messages.h"
#include "io/safe_save.h"
#include "io/temporary_file.h"
#include "tools/convert_options.h"
#include "tools/parallel_conversion.h"
#include "tools/progress_line.h"

namespace velkor {
namespace {

// Output is written in pieces of this size.
constexpr std::size_t kOutputPiece = 1 << 20;
// Standard input is read in pieces of this size: small enough to stay in
// the processor's cache between the system's copy and the run's reading.
constexpr std::size_t kInputPiece = 256 << 10;

// A run of files given by name is converted on several threads from this
// size, the files' sizes together: below it, starting the threads costs more
// than they gain.
constexpr std::uint64_t kThreadedFrom = 1 << 20;

// The progress line of the file being read, if any: taken away before a message.
ProgressLine* shownProgress = nullptr;

// Every message for standard error: the code page's bytes as the
// terminal's UTF-8, nothing in them acting on the terminal.
void Print(std::string_view message, std::FILE* stream) {
    if (shownProgress) shownProgress->Erase();
    const std::string text = TerminalText(message);
    std::fwrite(text.data(), 1, text.size(), stream);
}
void PrintError(std::string_view message) { Print(std::string(message) + '\n', stderr); }

// A regular file given by name, read anywhere: an archive is read with seeks.
class NamedInput : public RandomAccessBytes {
public:
    NamedInput(const InputStream& stream, ProgressLine& progress) : stream_(stream), progress_(progress) {}
    std::uint64_t Size() const override { return *stream_.RegularSize(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        const std::size_t got = stream_.ReadAt(offset, buffer, size);
        // The workers of a threaded export read too; their pieces count as
        // they are delivered.
        if (std::this_thread::get_id() == owner_) progress_.Read(got);
        return got;
    }

private:
    const InputStream& stream_;
    ProgressLine& progress_;
    const std::thread::id owner_ = std::this_thread::get_id();
};

// The next file of a run, begun on the threads while the one before it is
// finished (see ParallelConversion::ReadAhead): the threads need not wait
// between files.
struct FileAhead {
    class Bytes : public RandomAccessBytes {
    public:
        explicit Bytes(const InputStream& stream) : stream_(stream) {}
        std::uint64_t Size() const override { return *stream_.RegularSize(); }
        std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
            return stream_.ReadAt(offset, buffer, size);
        }

    private:
        const InputStream& stream_;
    };

    // Begins the export at path, if it is one; null where it cannot be
    // opened (left to its turn to report) or is of another kind.
    static std::unique_ptr<FileAhead> Begin(const ConvertOptions& options, ConversionWorkers& workers,
                                            const NativePath& path, bool categories) {
        auto ahead = std::make_unique<FileAhead>();
        try {
            ahead->input = std::make_unique<InputStream>(path, InputStream::kRegularOnly);
            ahead->bytes = std::make_unique<Bytes>(*ahead->input);
            std::string head(std::min<std::uint64_t>(ahead->bytes->Size(), kKindLookahead), '\0');
            head.resize(ahead->bytes->ReadAt(0, head.data(), head.size()));
            if (DetectInputKind(head, head.size() < kKindLookahead) != InputKind::Export) return nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
        ahead->run = std::make_unique<ParallelConversion>(workers, SourceNameOf(options, path),
                                                          options.settings, options.printErrors, nullptr);
        if (!categories) ahead->run->LeaveOutCategories();
        ahead->run->ReadAhead(*ahead->bytes);
        return ahead;
    }

    std::unique_ptr<InputStream> input;
    std::unique_ptr<Bytes> bytes;
    std::unique_ptr<ParallelConversion> run;  // until a session takes it
};

// An archive from standard input, or the lines a GPX file gives before it
// was read whole, gathered in an unnamed temporary file rather than in memory.
class TemporarySpool : public Spool {
public:
    void Append(std::string_view bytes) override { file_.Append(bytes); }
    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        return file_.ReadAt(offset, buffer, size);
    }

private:
    TemporaryFile file_;
};

// Where output bytes go as they are made.
using WriteOut = std::function<void(std::string_view bytes)>;

// An export converted on several threads, its pieces merged in input
// order. ahead: the run that began the file ahead of time (see
// ParallelConversion::ReadAhead), if any.
class ParallelExport : public ExportConverter {
public:
    ParallelExport(const ConvertOptions& options, ConversionWorkers& workers, const std::string& sourceName,
                   const SessionSinks& sinks, OutputText& output, std::string* categories,
                   const std::function<void()>& flushIfFull, const WriteOut* writeOut,
                   std::unique_ptr<ParallelConversion> ahead)
        : merge_(MergeSinks(sinks, output, categories, writeOut)),
          ahead_(std::move(ahead)),
          run_(workers, sourceName, options.settings, options.printErrors,
               [this, flushIfFull](ParallelConversion::Piece& piece) {
                   merge_.Add(piece);
                   if (shownProgress) shownProgress->Read(piece.bytesRead);
                   flushIfFull();
               }) {
        if (!categories) run_.LeaveOutCategories();
        if (ahead_) ahead_->DeliverTo(run_.Delivery());
    }
    bool Feed(std::string_view bytes) override { return Run().Feed(bytes); }
    void Finish() override { Run().Finish(); }
    bool ReadWhole(const RandomAccessBytes& file) override {
        Run().ReadWhole(file);
        return true;
    }
    std::size_t ErrorCount() const override { return merge_.ErrorCount(); }
    LeftOutCounts LeftOut() const override { return merge_.LeftOut(); }
    RunTally Tally() const override { return merge_.Tally(); }

private:
    static PieceMerge::Sinks MergeSinks(const SessionSinks& sinks, OutputText& output,
                                        std::string* categories, const WriteOut* writeOut) {
        PieceMerge::Sinks merged;
        merged.output = [&output, categories, writeOut](ExportPiece& piece) {
            if (writeOut && output.PassLines(piece.output, piece.outputLines)) {
                // Written from the worker's buffer, not copied once more.
                if (!output.Pending().empty()) (*writeOut)(output.Pending());
                output.Pending().clear();
                (*writeOut)(piece.output);
            } else {
                output.AppendLines(piece.output, piece.outputLines);
                if (categories) categories->append(piece.categories);
            }
        };
        if (sinks.failure) {
            merged.failure = [failure = sinks.failure](std::size_t line, std::string_view message) {
                failure({}, line, message);
            };
        }
        merged.ranked = sinks.ranked;
        return merged;
    }

    ParallelConversion& Run() { return ahead_ ? *ahead_ : run_; }

    PieceMerge merge_;
    std::unique_ptr<ParallelConversion> ahead_;
    ParallelConversion run_;
};

// What the run's files gave together; with settings that are Ranked(),
// the lines chosen among them all.
struct Totals {
    std::size_t errors = 0;
    LeftOutCounts leftOut;
    std::optional<NearestSelection> chosen;
};

// One Append of one file into the output.
// workers: where an export is converted, if not on this thread; ahead: the
// run that began the file there ahead of time, if any.
// progressShown: standard error shows a progress line (see Convert).
// categories: where each line's category goes, followed by LF; null where
// the format needs none.
void AppendFile(const ConvertOptions& options, ConversionWorkers* workers,
                std::unique_ptr<ParallelConversion> ahead, const NativePath& path, InputStream& input,
                const std::string& prefix, OutputText& output, std::string* categories,
                const std::function<void()>& flushIfFull, const WriteOut* writeOut, SeenWaypoints* seen,
                ChildPlaces* places, bool progressShown, Totals& totals) {
    const std::string sourceName = SourceNameOf(options, path);
    const std::string messageName = MessageNameOf(options, path);
    ProgressLine progress(progressShown, messages::ReadableFileName(messageName), input.RegularSize());
    shownProgress = &progress;
    struct Forget {
        ~Forget() { shownProgress = nullptr; }
    } forget;
    SessionSinks sinks;
    if (categories) {
        sinks.line = [&](std::string_view line, std::string_view category) {
            output.AppendLine(line);
            categories->append(category).push_back('\n');
            flushIfFull();
        };
    } else {
        // A format without categories: the run need not find them.
        sinks.line = [&](std::string_view line) {
            output.AppendLine(line);
            flushIfFull();
        };
    }
    // The nearest N are chosen over every file, and go out at the end.
    if (totals.chosen) {
        sinks.ranked = [&totals](const RankedLine& line) { totals.chosen->Add(line); };
    }
    if (options.printErrors) {
        sinks.failure = [&prefix](std::string_view entry, std::size_t line, std::string_view message) {
            const std::string where = entry.empty() ? "" : messages::ReadableFileName(entry) + ":";
            PrintError(prefix + where + std::to_string(line) + ": " + std::string(message));
        };
    }
    ExportConverterFactory exports;
    if (workers) {
        exports = [&](const SessionSinks& given) {
            return std::make_unique<ParallelExport>(options, *workers, sourceName, given, output, categories,
                                                    flushIfFull, writeOut, std::move(ahead));
        };
    }
    AppendSession session(messageName, sourceName, options.settings, sinks, exports, seen);
    if (places) session.HoldFor(*places);
    progress.CountFrom([&session] { return session.Converted(); });
    // What is gathered goes to unnamed temporary files, not into memory.
    session.SpoolWith([] { return std::make_unique<TemporarySpool>(); });
    session.ReadGpxOnThreads(options.jobs);
    if (input.RegularSize()) {
        session.Read(NamedInput(input, progress));
    } else {
        // Read in small pieces rather than mapped: a piece is still in
        // the cache after the system's copy. Nothing after a NUL is read.
        std::vector<char> chunk(kInputPiece);
        while (const std::size_t got = input.Read(chunk.data(), chunk.size())) {
            progress.Read(got);
            if (!session.Feed({chunk.data(), got})) break;
        }
        session.Finish();
    }
    totals.errors += session.ErrorCount();
    totals.leftOut += session.LeftOut();
    if (const messages::NothingKept warning = session.Warning(); !warning.text.empty() && !options.quiet) {
        PrintError("velkor-convert: '" + messages::ReadableFileName(messageName) + "': " + warning.text +
                   (warning.aboutTheName ? std::string(messages::kSeeNameOption) : ""));
    }
}

// The route of --along, read in pieces and indexed before any cache.
std::shared_ptr<const RouteCorridor> ReadRoute(const NativePath& path) {
    RouteReader reader(path);
    ReadFileInPieces(path, {}, [&](std::string_view piece, std::uint64_t) { reader.Feed(piece); });
    return std::make_shared<RouteCorridor>(reader.Finish());
}

int Convert(ConvertOptions options) {
    if (options.routePath) options.settings.Along = ReadRoute(*options.routePath);
    // Every file is opened before anything is saved: one that cannot be
    // opened ends the run while the output is untouched. A regular file is
    // closed again and opened anew when it is read, so that a run may name
    // more files than a process may hold open; a pipe or a device stays
    // open, for opening it again would lose what it gives.
    std::vector<std::unique_ptr<InputStream>> inputs;
    std::uint64_t namedBytes = 0;
    for (const NativePath& path : options.inputPaths) {
        auto input = std::make_unique<InputStream>(path);
        namedBytes += input->RegularSize().value_or(0);
        inputs.push_back(input->RegularSize() ? nullptr : std::move(input));
    }
    const bool several = inputs.size() > 1;
    // One set of threads for every file, started with the first piece for
    // them; none where the files together are too small to gain by them
    // (what comes from a pipe may be of any size).
    const bool streamed =
        std::any_of(inputs.begin(), inputs.end(), [](const auto& input) { return input != nullptr; });
    std::optional<ConversionWorkers> workers;
    if (options.jobs > 1 && (streamed || namedBytes >= kThreadedFrom)) workers.emplace(options.jobs);

    std::optional<SafeSave> save;
    const int inherited = options.split ? -1 : InheritedDescriptor(options.outputPath);
    if (options.split) {
        // The set's files are saved one by one once all is converted.
    } else if (inherited >= 0) {
        save.emplace(inherited);
    } else {
        save.emplace(options.outputPath, options.append ? SaveMode::Append : SaveMode::Replace,
                     options.lockWait);
    }
    // A descriptor is written as the lines come; with several files, a later
    // one may still be refused, so what the earlier ones gave is held until
    // all were read.
    std::optional<TemporaryFile> held;
    if (inherited >= 0 && several) held.emplace();
    OutputText output;
    // A file of another format is made from all the lines at once.
    const bool asLines = options.format == PoiFormat::Asc && !options.split;
    std::string categories;
    if (options.append) save->CopyPresentContent([&](std::string_view present) { output.Continue(present); });
    const WriteOut writeOut = [&](std::string_view bytes) {
        if (held) {
            held->Append(bytes);
        } else {
            save->Write(bytes);
        }
    };
    const std::function<void()> flushIfFull = [&] {
        if (asLines && output.Pending().size() >= kOutputPiece) {
            writeOut(output.Pending());
            output.Pending().clear();
        }
    };

    // On a terminal, long work shows how far it is; not where the output
    // lines themselves go to the terminal, which the line would garble.
    const bool progressShown =
        !options.quiet && ::isatty(STDERR_FILENO) == 1 && !(inherited >= 0 && ::isatty(inherited) == 1);
    // The IDs this run converted, where repeats are left out.
    SeenWaypoints seen;
    // A cache's own waypoints follow it, from whichever file they come.
    std::optional<ChildPlaces> places;
    if (options.settings.AttachesChildren())
        places.emplace(options.settings.WithChildren, options.settings.ParkingInstead);
    Totals totals;
    if (options.settings.Ranked()) totals.chosen.emplace(SelectionFor(options.settings));
    // Files read ahead where the threads convert exports and nothing that
    // one file gave changes how the next is read.
    const bool readAhead = workers && !options.settings.EachCacheOnce && !places;
    std::unique_ptr<FileAhead> next;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const NativePath& path = options.inputPaths[i];
        const std::string prefix =
            several ? messages::ReadableFileName(MessageNameOf(options, path)) + ":" : std::string();
        const std::unique_ptr<FileAhead> ahead = std::move(next);
        if (readAhead && i + 1 < inputs.size() && !inputs[i + 1]) {
            workers->WhenAllPosted(
                [&, i] { next = FileAhead::Begin(options, *workers, options.inputPaths[i + 1], !asLines); });
        }
        // One that has gone or changed since refuses the run as it would
        // have at the start; one that became a pipe is not waited for.
        if (!inputs[i] && !ahead) inputs[i] = std::make_unique<InputStream>(path, InputStream::kRegularOnly);
        AppendFile(options, workers ? &*workers : nullptr, ahead ? std::move(ahead->run) : nullptr, path,
                   ahead ? *ahead->input : *inputs[i], prefix, output, asLines ? nullptr : &categories,
                   flushIfFull, asLines ? &writeOut : nullptr,
                   options.settings.EachCacheOnce ? &seen : nullptr, places ? &*places : nullptr,
                   progressShown, totals);
        if (workers) workers->WhenAllPosted(nullptr);
        inputs[i].reset();  // closed once read
    }
    // The nearest of every file go out now, to their waypoints where those follow them.
    if (totals.chosen) {
        HandOutChosen(
            *totals.chosen,
            [&](std::string_view line, std::string_view category) {
                output.AppendLine(line);
                if (!asLines) categories.append(category).push_back('\n');
                flushIfFull();
            },
            places ? &*places : nullptr, nullptr, 0, false);
        totals.leftOut.nearest += totals.chosen->LeftOut();
    }
    if (places) {
        places->Finish([&](std::string_view line, std::string_view category) {
            output.AppendLine(line);
            if (!asLines) categories.append(category).push_back('\n');
            flushIfFull();
        });
    }
    if (held) {
        std::string piece(kOutputPiece, '\0');
        for (std::uint64_t at = 0; at < held->Size();) {
            const std::size_t got = held->ReadAt(at, piece.data(), piece.size());
            save->Write({piece.data(), got});
            at += got;
        }
    }
    if (asLines) {
        save->Write(output.Pending());
    } else {
        const std::vector<PoiEntry> entries = ReadPoiLines(output.Pending(), categories);
        if (options.split) {
            SaveFileSet(options.outputPath,
                        WriteCategoryFiles(options.format, entries, options.formatOptions), options.lockWait);
        } else {
            save->Write(WritePoiFile(options.format, entries, options.formatOptions));
        }
    }
    if (save) save->Commit();

    if (!options.quiet) {
        PrintError(StatusLine(ComputeStatusFigures(output, totals.errors)));
        if (totals.leftOut.Any()) PrintError(messages::LeftOutLine(totals.leftOut));
    }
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
        velkor::Print(parsed.message, parsed.exitStatus == 0 ? stdout : stderr);
        return parsed.exitStatus;
    }
    try {
        return velkor::Convert(*parsed.options);
    } catch (const velkor::Failure& failure) {
        velkor::PrintError("velkor-convert: " + failure.Described());
    } catch (const std::bad_alloc&) {
        velkor::PrintError("velkor-convert: " + std::string(velkor::messages::kOutOfMemory));
    } catch (const std::exception& error) {
        velkor::PrintError(std::string("velkor-convert: ") + error.what());
    }
    return 1;
}
