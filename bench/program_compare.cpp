// Whole-program comparison on one generated export, all measured in the same
// run: velkor-convert against a naive converter, with `cat` as the floor.
// Usage: velkor-program-compare VELKOR_CONVERT NAIVE_CONVERT [RECORDS]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/export_generator.h"
#include "bench/program_runs.h"

namespace {

using namespace velkor::bench;

// Inputs that once made the parallel reader slow or endless, read from
// standard input as from a pipe: every --jobs must give the same bytes.
void CheckAwkwardInputs(const std::string& tool, const std::string& folder, const std::string& exportText,
                        const std::string& cores) {
    // In one pass: erasing each LF in place moves the rest of the text each time.
    std::string crOnly;
    crOnly.reserve(exportText.size());
    for (std::size_t i = 0; i < exportText.size(); ++i) {
        if (!(exportText[i] == '\n' && i > 0 && exportText[i - 1] == '\r')) crOnly.push_back(exportText[i]);
    }
    const std::string longLine = "1," + std::string(50'000'000, 'x') + ",o,1,1,49.5,8.5,Multi,Large,W\r\n";
    const std::string nulTail = exportText.substr(0, 1'000'000) + std::string(50'000'000, '\0') + exportText;
    const std::pair<const char*, const std::string*> inputs[] = {
        {"CR-only line breaks", &crOnly}, {"one 50 MB line", &longLine}, {"50 MB of NULs", &nulTail}};
    std::printf("same bytes for --jobs 1 and --jobs %s, from standard input:\n", cores.c_str());
    for (const auto& [what, text] : inputs) {
        const std::string in = folder + "/awkward.db", one = folder + "/one.asc", all = folder + "/all.asc";
        FILE* file = std::fopen(in.c_str(), "wb");
        std::fwrite(text->data(), 1, text->size(), file);
        std::fclose(file);
        const double t1 = RunPiped({tool, "-q", "--jobs", "1", "--name", "GC", "-"}, in, one);
        const double tn = RunPiped({tool, "-q", "--jobs", cores, "--name", "GC", "-"}, in, all);
        const bool same = FileText(one) == FileText(all);
        std::printf("  %-22s %s   %.3f s against %.3f s (%.2fx)\n", what, same ? "same" : "DIFFERENT", tn, t1,
                    tn / t1);
        unlink(in.c_str());
        unlink(one.c_str());
        unlink(all.c_str());
        if (!same) std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: velkor-program-compare VELKOR_CONVERT NAIVE_CONVERT [RECORDS]\n", stderr);
        return 2;
    }
    const std::size_t records = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 400000;
    char folder[] = "/tmp/velkor-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/GC_bench.db";
    std::size_t exportSize = 0;
    constexpr std::size_t kParts = 100;
    std::vector<std::string> parts;
    // The cores this process may use (taskset names fewer than the machine's):
    // velkor-convert's default number of threads.
    cpu_set_t allowed;
    const int coreCount = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                              ? CPU_COUNT(&allowed)
                              : static_cast<int>(std::thread::hardware_concurrency());
    const std::string cores = std::to_string(std::max(1, coreCount));
    {
        // Freed before the runs: a child counts the memory it had from the fork
        // until its exec into its peak.
        const std::string text = velkor::bench::GenerateExport("GC", records);
        exportSize = text.size();
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        if (records <= 1000000) CheckAwkwardInputs(argv[1], folder, text, cores);
        // The same records in 100 files, cut between lines.
        const std::size_t header = text.find('\n') + 1;
        for (std::size_t i = 0, at = header; i < kParts; ++i) {
            std::size_t end =
                i + 1 == kParts ? text.size() : header + (text.size() - header) * (i + 1) / kParts;
            end = std::min(text.size(), text.find('\n', end - 1) + 1);
            const std::string part = std::string(folder) + "/GC_part" + std::to_string(i) + ".db";
            FILE* file = std::fopen(part.c_str(), "wb");
            std::fwrite(text.data(), 1, header, file);
            std::fwrite(text.data() + at, 1, end - at, file);
            std::fclose(file);
            parts.push_back(part);
            at = end;
        }
    }
    std::vector<std::string> partsRun = {argv[1], "-q", "--jobs", cores};
    partsRun.insert(partsRun.end(), parts.begin(), parts.end());
    // The same saved by name: to standard output, several files' lines are
    // held in a temporary file until the last file was read (a later one
    // may still be refused), which one file needs not.
    const std::string saved = std::string(folder) + "/saved.asc";
    std::vector<std::string> partsSaved = {argv[1], "-q", "--jobs", cores, "-o", saved};
    partsSaved.insert(partsSaved.end(), parts.begin(), parts.end());

    // The programs take turns, so that a slow spell of this shared machine
    // falls on all of them alike; the ratios are those of each round.
    // More rounds for the small export: its runs are short, so a slow spell
    // of the machine weighs on more of them.
    const int runs = records <= 1000000 ? 15 : 7;
    std::vector<Measure> cats, naives, ones, alls, uniques, partRuns, mostThreads;
    std::vector<double> oneRatios, allRatios, uniqueRatios, threadRatios, partRatios, savedPartRatios;
    for (int i = 0; i < runs; ++i) {
        cats.push_back(RunOnce({"cat", path}));
        naives.push_back(RunOnce({argv[2], path}));
        ones.push_back(RunOnce({argv[1], "-q", "--jobs", "1", path}));
        alls.push_back(RunOnce({argv[1], "-q", "--jobs", cores, path}));
        uniques.push_back(RunOnce({argv[1], "-q", "--jobs", "1", "--unique", path}));
        uniqueRatios.push_back(uniques.back().seconds / ones.back().seconds);
        oneRatios.push_back(naives.back().seconds / ones.back().seconds);
        allRatios.push_back(naives.back().seconds / alls.back().seconds);
        partRuns.push_back(RunOnce(partsRun));
        if (i < 3) mostThreads.push_back(RunOnce({argv[1], "-q", "--jobs", "256", path}));
        threadRatios.push_back(ones.back().seconds / alls.back().seconds);
        partRatios.push_back(partRuns.back().seconds / alls.back().seconds);
        const double oneSaved = RunOnce({argv[1], "-q", "--jobs", cores, "-o", saved, path}).seconds;
        savedPartRatios.push_back(RunOnce(partsSaved).seconds / oneSaved);
    }
    const Measure cat = Summary(cats);
    const Measure naive = Summary(naives);
    const Measure one = Summary(ones);
    const Measure all = Summary(alls);
    const Measure unique = Summary(uniques);
    const double mb = static_cast<double>(exportSize) / 1e6;

    std::printf("export: %zu records, %.1f MB (median of %d runs each, taking turns), on %s cores\n", records,
                mb, runs, cores.c_str());
    std::printf("  cat (floor)                 %7.3f s\n", cat.seconds);
    std::printf("  naive converter             %7.3f s\n", naive.seconds);
    std::printf("  velkor-convert, 1 thread    %7.3f s   cpu %.3f s   peak memory %.1f MB\n", one.seconds,
                one.cpuSeconds, one.peakKiB / 1024.0);
    std::printf("  velkor-convert, %s threads  %7.3f s   cpu %.3f s   peak memory %.1f MB\n", cores.c_str(),
                all.seconds, all.cpuSeconds, all.peakKiB / 1024.0);
    std::printf("  --unique, 1 thread          %7.3f s   cpu %.3f s   peak memory %.1f MB\n", unique.seconds,
                unique.cpuSeconds, unique.peakKiB / 1024.0);
    std::printf(
        "velkor-convert, 1 thread, is %.2fx as fast as the naive converter (median of per-round ratios; "
        "target: at least 5x)\n",
        Median(oneRatios));
    std::printf("velkor-convert, %s threads, is %.2fx as fast as the naive converter\n", cores.c_str(),
                Median(allRatios));
    std::printf("--unique takes %.2fx the time of the plain run on 1 thread (target: at most 1.5x)\n",
                Median(uniqueRatios));
    std::printf(
        "velkor-convert, %s threads on %s cores, is %.2fx as fast as with 1 thread (wall; target: at least "
        "4x "
        "on 5 cores from 1 M records, never below 1x)\n",
        cores.c_str(), cores.c_str(), Median(threadRatios));
    std::printf(
        "velkor-convert, %s threads, peak memory %.1f MB; 256 threads: %.1f MB (target: at most 16 MB)\n",
        cores.c_str(), all.peakKiB / 1024.0, Summary(mostThreads).peakKiB / 1024.0);
    std::printf(
        "velkor-convert, %s threads, takes %.2fx the time for the same records in %zu files as in one "
        "(%.3f s; target: 1x)\n",
        cores.c_str(), Median(partRatios), kParts, Summary(partRuns).seconds);
    std::printf("  the same, both saved by name (-o): %.2fx\n", Median(savedPartRatios));
    std::printf("velkor-convert, 1 thread, takes %.2fx the time of cat (for information)\n",
                one.seconds / cat.seconds);
    std::printf("velkor-convert peak memory is %.2fx the export's size (target: below 3x)\n",
                std::max(one.peakKiB, all.peakKiB) * 1024.0 / static_cast<double>(exportSize));
    for (const std::string& part : parts) unlink(part.c_str());
    unlink(saved.c_str());
    unlink(path.c_str());
    rmdir(folder);
    return 0;
}
