// Whole-program comparison on one generated export, all measured in the same
// run: velkor-convert against a naive converter, with `cat` as the floor.
// Usage: velkor-program-compare VELKOR_CONVERT NAIVE_CONVERT [RECORDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/export_generator.h"

namespace {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    long peakKiB = 0;
};

// Runs argv with standard output to /dev/null; wall time and peak memory.
Measure RunOnce(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {seconds, cpu, usage.ru_maxrss};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time and the highest peak memory of some runs.
Measure Summary(std::vector<Measure> all) {
    std::sort(all.begin(), all.end(),
              [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    Measure median = all[all.size() / 2];
    for (const Measure& m : all) median.peakKiB = std::max(median.peakKiB, m.peakKiB);
    return median;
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
    {
        // Freed before the runs: a child counts the memory it had from the fork
        // until its exec into its peak.
        const std::string text = velkor::bench::GenerateExport("GC", records);
        exportSize = text.size();
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // The programs take turns, so that a slow spell of this shared machine
    // falls on all of them alike; the ratios are those of each round.
    // More rounds for the small export: its runs are short, so a slow spell
    // of the machine weighs on more of them.
    const int runs = records <= 1000000 ? 15 : 7;
    const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<Measure> cats, naives, ones, alls;
    std::vector<double> oneRatios, allRatios;
    for (int i = 0; i < runs; ++i) {
        cats.push_back(RunOnce({"cat", path}));
        naives.push_back(RunOnce({argv[2], path}));
        ones.push_back(RunOnce({argv[1], "-q", "--jobs", "1", path}));
        alls.push_back(RunOnce({argv[1], "-q", "--jobs", cores, path}));
        oneRatios.push_back(naives.back().seconds / ones.back().seconds);
        allRatios.push_back(naives.back().seconds / alls.back().seconds);
    }
    const Measure cat = Summary(cats);
    const Measure naive = Summary(naives);
    const Measure one = Summary(ones);
    const Measure all = Summary(alls);
    const double mb = static_cast<double>(exportSize) / 1e6;

    std::printf("export: %zu records, %.1f MB (median of %d runs each, taking turns)\n", records, mb, runs);
    std::printf("  cat (floor)                 %7.3f s\n", cat.seconds);
    std::printf("  naive converter             %7.3f s\n", naive.seconds);
    std::printf("  velkor-convert, 1 thread    %7.3f s   cpu %.3f s   peak memory %.1f MB\n", one.seconds,
                one.cpuSeconds, one.peakKiB / 1024.0);
    std::printf("  velkor-convert, %s threads  %7.3f s   cpu %.3f s   peak memory %.1f MB\n", cores.c_str(),
                all.seconds, all.cpuSeconds, all.peakKiB / 1024.0);
    std::printf(
        "velkor-convert, 1 thread, is %.2fx as fast as the naive converter (median of per-round ratios; "
        "target: at least 5x)\n",
        Median(oneRatios));
    std::printf("velkor-convert, %s threads, is %.2fx as fast as the naive converter\n", cores.c_str(),
                Median(allRatios));
    std::printf("velkor-convert, 1 thread, takes %.2fx the time of cat (for information)\n",
                one.seconds / cat.seconds);
    std::printf("velkor-convert peak memory is %.2fx the export's size (target: below 3x)\n",
                std::max(one.peakKiB, all.peakKiB) * 1024.0 / static_cast<double>(exportSize));
    unlink(path.c_str());
    rmdir(folder);
    return 0;
}
