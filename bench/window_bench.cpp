// The window's commands on a large export or GPX file (window_bench RECORDS
// [GC|GPX|FAILED]), each against a bare baseline measured in the same run.
// FAILED: an export whose every record fails, as short broken lines (one in
// a thousand a field that is no number). Runs on the offscreen platform.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <QFile>
#include <QSaveFile>
#include "bench/export_generator.h"
#include "conversion/conversion_run.h"
#include "conversion/line_text.h"
#include "conversion/output_text.h"
#include "input/append_session.h"
#include "io/export_file.h"
#include "io/safe_save.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/pane_widget.h"
#include "ui/text_pane.h"

namespace {

using namespace velkor;

// Best of three: the least disturbed run on a shared machine.
double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The process's peak resident size since the last ResetPeakMemory, in bytes.
double PeakMemory() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1) break;
    }
    if (status) std::fclose(status);
    return kilobytes * 1024;
}

// The process's resident size now, in bytes.
double ResidentMemory() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %lf kB", &kilobytes) == 1) break;
    }
    if (status) std::fclose(status);
    return kilobytes * 1024;
}

// Lets the peak start again from the present size (Linux: clear_refs 5).
void ResetPeakMemory() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

struct Measured {
    double seconds;
    double peak;  // bytes
};

Measured Measure(const std::function<void()>& prepare, const std::function<void()>& work) {
    ResetPeakMemory();
    const double seconds = BestSeconds(prepare, work);
    return {seconds, PeakMemory()};
}

void Report(const char* what, const Measured& command, double baseline, double exportSize) {
    std::printf(
        "%-7s %6.3f s   bare pane %6.3f s   ratio %5.2fx (target at most 1.2x)   peak memory %6.1f MB = "
        "%.2fx the export\n",
        what, command.seconds, baseline, command.seconds / baseline, command.peak / 1e6,
        command.peak / exportSize);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 400000;
    const bool gpx = argc > 2 && std::string_view(argv[2]) == "GPX";
    const bool failed = argc > 2 && std::string_view(argv[2]) == "FAILED";
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString inputPath = dir.filePath(gpx ? "GC_bench.gpx" : "GC_bench.db");
    std::size_t exportSize = 0;
    {
        std::string text;
        if (failed) {
            for (std::size_t i = 0; i < records; ++i) text += i % 1000 == 0 ? "1,T,o,1,1,4x,8\r\n" : "x\r\n";
        } else {
            text = bench::GenerateExport("GC", records);
        }
        if (gpx) text = bench::GpxOfExport(text);
        exportSize = text.size();
        std::ofstream(inputPath.toStdString(), std::ios::binary) << text;
    }

    // The window's own commands first, so that the peak memory is theirs.
    TForm1 form;
    form.show();
    // The input and the output pane, by the names of the window's design.
    auto& inputPane = *form.findChild<PaneWidget*>("Memo1");
    auto& outputPane = *form.findChild<PaneWidget*>("Memo2");
    QApplication::processEvents();
    const double resting = (ResetPeakMemory(), PeakMemory());
    const Measured read = Measure([&] { TextPane(inputPane).ReplaceText(""); },
                                  [&] { form.LoadInput(QFile::encodeName(inputPath).toStdString()); });
    form.OpenDialogState().fileName = inputPath;
    const Measured append =
        Measure([&] { TextPane(outputPane).ReplaceText(""); }, [&] { form.Button2Click(); });
    // What the window holds once Append is done: both panes and what the
    // output knows of its lines.
    const double afterAppend = ResidentMemory();
    const QString outPath = dir.filePath("out.asc");
    const Measured write = Measure([] {}, [&] { form.SaveOutput(QFile::encodeName(outPath).toStdString()); });

    // The bare pane: the same bytes through Scintilla's byte interface, with
    // no undo record and no change notifications, the least a pane can do.
    PaneWidget bare;
    bare.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    bare.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
    const double bareRead =
        BestSeconds([&] { TextPane(bare).ReplaceText(""); },
                    [&] {
                        const FileBytes file = ReadWholeFile(QFile::encodeName(inputPath).toStdString());
                        const std::string_view bytes = file.View();
                        bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                           static_cast<unsigned long>(bytes.size()), bytes.data());
                    });

    const std::string input(TextPane(inputPane).WholeText());
    const double bareAppend = BestSeconds(
        [&] { TextPane(bare).ReplaceText(""); },
        [&] {
            OutputText output;
            const auto line = [&](std::string_view made) { output.AppendLine(made); };
            if (gpx) {
                // The same session the window runs, without the window.
                AppendSession session("GC_bench.gpx", "GC_bench.gpx", FilterSettings{}, {line, {}, {}});
                session.Feed(input);
                session.Finish();
            } else {
                ConversionRunner run("GC_bench.db", FilterSettings{}, line);
                ForEachLine(input, [&](std::string_view text) { run.Feed(text); });
            }
            bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                               static_cast<unsigned long>(output.Pending().size()), output.Pending().data());
        });

    // Saving the pane's bytes as Qt saves a file safely: a temporary file,
    // synced to the disk and renamed.
    const std::string output(TextPane(outputPane).WholeText());
    TextPane(bare).ReplaceText(output);
    const std::size_t outputSize = TextPane(bare).WholeText().size();
    const double bareWrite =
        BestSeconds([] {},
                    [&] {
                        QSaveFile file(dir.filePath("bare.asc"));
                        const std::string_view bytes = TextPane(bare).WholeText();
                        if (!file.open(QIODevice::WriteOnly) ||
                            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                static_cast<qint64>(bytes.size()) ||
                            !file.commit())
                            std::fprintf(stderr, "the bare save failed\n");
                    });

    std::printf(
        "%s: %zu records, %.1f MB; output %.1f MB (best of 3 runs each); the window at rest %.1f MB\n",
        gpx      ? "GPX file"
        : failed ? "export of failed records"
                 : "export",
        records, exportSize / 1e6, outputSize / 1e6, resting / 1e6);
    Report("Read", read, bareRead, static_cast<double>(exportSize));
    Report("Append", append, bareAppend, static_cast<double>(exportSize));
    Report("Write", write, bareWrite, static_cast<double>(exportSize));
    std::printf("the window after Append %6.1f MB = %.2fx the export (both panes hold %.1f MB)\n",
                afterAppend / 1e6, afterAppend / static_cast<double>(exportSize),
                static_cast<double>(exportSize + outputSize) / 1e6);
    const double peak = std::max({read.peak, append.peak, write.peak});
    std::printf("peak memory of the window's commands %.1f MB = %.2fx the export's size (target below 4x)\n",
                peak / 1e6, peak / static_cast<double>(exportSize));
    return 0;
}
