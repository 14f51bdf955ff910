// The window's commands on a large export, each against a bare baseline
// measured in the same run. Runs on the offscreen platform.
#include <sys/resource.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <QFile>
#include "bench/export_generator.h"
#include "conversion/conversion_run.h"
#include "conversion/line_text.h"
#include "conversion/output_text.h"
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

void Report(const char* what, double seconds, double baseline, double target) {
    std::printf("%-7s %6.3f s   baseline %6.3f s   ratio %5.2fx (target at most %.1fx)\n", what, seconds,
                baseline, seconds / baseline, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 400000;
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString exportPath = dir.filePath("GC_bench.db");
    std::size_t exportSize = 0;
    {
        const std::string text = bench::GenerateExport("GC", records);
        exportSize = text.size();
        std::ofstream(exportPath.toStdString(), std::ios::binary) << text;
    }

    // The window's own commands first, so that the peak memory is theirs.
    TForm1 form;
    form.show();
    // The input and the output pane, by the names of the window's design.
    auto& inputPane = *form.findChild<PaneWidget*>("Memo1");
    auto& outputPane = *form.findChild<PaneWidget*>("Memo2");
    QApplication::processEvents();
    const double read =
        BestSeconds([&] { TextPane(inputPane).ReplaceText(""); }, [&] { form.LoadInput(exportPath); });
    form.OpenDialogState().fileName = exportPath;
    const double append =
        BestSeconds([&] { TextPane(outputPane).ReplaceText(""); }, [&] { form.Button2Click(); });
    const QString outPath = dir.filePath("out.asc");
    const double write = BestSeconds([] {}, [&] { form.SaveOutput(outPath); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    PaneWidget bare;
    const double bareRead =
        BestSeconds([&] { TextPane(bare).ReplaceText(""); },
                    [&] {
                        const std::string bytes = ReadWholeFile(QFile::encodeName(exportPath).toStdString());
                        bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                           static_cast<unsigned long>(bytes.size()), bytes.data());
                    });

    const std::string input(TextPane(inputPane).WholeText());
    const double bareAppend = BestSeconds(
        [&] { TextPane(bare).ReplaceText(""); },
        [&] {
            OutputText output;
            ConversionRunner run("GC_bench.db", FilterSettings{},
                                 [&](std::string_view line) { output.AppendLine(line); });
            ForEachLine(input, [&](std::string_view line) { run.Feed(line); });
            bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                               static_cast<unsigned long>(output.Pending().size()), output.Pending().data());
        });

    const std::string output(TextPane(outputPane).WholeText());
    const double bareWrite = BestSeconds([] {},
                                         [&] {
                                             std::FILE* file = std::fopen(
                                                 dir.filePath("bare.asc").toLocal8Bit().constData(), "wb");
                                             std::fwrite(output.data(), 1, output.size(), file);
                                             std::fclose(file);
                                         });

    std::printf("export: %zu records, %.1f MB; output %.1f MB (best of 3 runs each)\n", records,
                exportSize / 1e6, output.size() / 1e6);
    Report("Read", read, bareRead, 1.3);
    Report("Append", append, bareAppend, 1.5);
    Report("Write", write, bareWrite, 2.0);
    std::printf("peak memory of the window's commands %.1f MB = %.2fx the export's size (target below 10x)\n",
                usage.ru_maxrss / 1024.0, usage.ru_maxrss * 1024.0 / static_cast<double>(exportSize));
    return 0;
}
