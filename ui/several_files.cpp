#include "ui/several_files.h"

#include <QFile>
#include <QString>

#include <optional>
#include <stdexcept>

#include "conversion/child_places.h"
#include "conversion/output_text.h"
#include "input/append_session.h"
#include "input/refused_file.h"
#include "io/io_error.h"
#include "ui/widget_text.h"

namespace velkor {

namespace {

// A named file read anywhere: an archive is read with seeks, not whole.
class NamedFileBytes : public RandomAccessBytes {
public:
    NamedFileBytes(const InputStream& stream, const std::function<void(std::uint64_t)>& read)
        : stream_(stream), read_(read) {}
    std::uint64_t Size() const override { return *stream_.RegularSize(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        const std::size_t got = stream_.ReadAt(offset, buffer, size);
        read_(got);
        return got;
    }

private:
    const InputStream& stream_;
    const std::function<void(std::uint64_t)>& read_;
};

}  // namespace

void CheckSeveralFiles(const std::vector<NativePath>& paths, const ReadLimits& limits) {
    for (const NativePath& path : paths) {
        const InputStream input(path, InputStream::kRegularOnly);
        if (*input.RegularSize() > limits.maxBytes) throw IoError(limits.tooLarge);
    }
}

std::string SeveralFilesText(const std::vector<NativePath>& paths) {
    std::string text;
    for (const NativePath& path : paths) {
        if (!text.empty()) text += "\r\n";
        text += QFile::decodeName(QByteArray::fromStdString(path)).toStdString();
    }
    return text;
}

SeveralFilesRun AppendSeveralFiles(
    const std::vector<NativePath>& paths, const FilterSettings& settings, SeenWaypoints& seen,
    OutputText& output, OutputCategories& categories, FailureList& failures,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
    const LineSink lineSink = [&](std::string_view line, std::string_view category) {
        output.AppendLine(line);
        categories.Note(line, category);
    };
    // The sizes as the files had them when Read looked at them would do as
    // well; these are read as each is opened, so the total is summed first.
    std::uint64_t total = 0, done = 0;
    for (const NativePath& path : paths) total += *InputStream(path, InputStream::kRegularOnly).RegularSize();
    SeveralFilesRun run;
    // A cache's own waypoints follow it whichever file holds them, as in
    // velkor-convert: the lines are held until all files were read.
    std::optional<ChildPlaces> places;
    if (settings.AttachesChildren()) places.emplace(settings.WithChildren, settings.ParkingInstead);
    // The nearest N are chosen over all of them, as in velkor-convert.
    std::optional<NearestSelection> chosen;
    if (settings.Ranked()) chosen.emplace(SelectionFor(settings));
    const SeenWaypoints::Mark seenBefore = seen.Checkpoint();
    for (const NativePath& path : paths) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        SessionSinks sinks;
        sinks.line = lineSink;
        sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
            // Named as velkor-convert names them: the file, then the archive's file.
            std::string where = name.toStdString();
            if (!entry.empty()) where += ":" + std::string(entry);
            failures.Add(where, line, message);
        };
        if (chosen) sinks.ranked = [&chosen](const RankedLine& line) { chosen->Add(line); };
        AppendSession session(path, ToCodePage(name), settings, sinks, {}, &seen);
        if (places) session.HoldFor(*places);
        const InputStream input(path, InputStream::kRegularOnly);
        const std::function<void(std::uint64_t)> read = [&](std::uint64_t bytes) {
            done += bytes;
            progress(std::min(done, total), total);
        };
        session.Read(NamedFileBytes(input, read));
        run.errors += session.ErrorCount();
        run.leftOut += session.LeftOut();
        // As velkor-convert says it after the file it is about.
        if (const std::string warning = session.Warning().text; !warning.empty())
            run.note += (run.note.empty() ? "" : "; ") + ToCodePage(name) + ": " + warning;
    }
    if (chosen) {
        HandOutChosen(*chosen, lineSink, places ? &*places : nullptr, &seen, seenBefore,
                      settings.EachCacheOnce);
        run.leftOut.nearest += chosen->LeftOut();
    }
    if (places) places->Finish(lineSink);
    return run;
}

}  // namespace velkor
