/*
 * Times whole programs as child processes and reduces repeated timings to one figure. RunOnce and
 * RunPiped fork, redirect the child's standard streams and hand over to Exec, while the parent
 * waits. The clock runs from before the fork until the wait returns, so starting the program
 * counts as part of its time. A child that does not exit with status 0 ends the calling process
 * too.
 */
#include "bench/program_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace velkor::bench {

namespace {

// In a forked child: becomes the program argv names.
[[noreturn]] void Exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. The nonzero status trips the parent's check, and _exit
    // leaves the stdio buffers copied from the parent unflushed.
    _exit(127);
}

}  // namespace

Measure RunOnce(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        Exec(argv);
    }
    int status = 0;
    rusage usage{};
    // Unlike waitpid, this also fills in the resource usage of this one child.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    // Whole seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1 +
    // 1300000 / 1e6 = 2.3.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {seconds, cpu, usage.ru_maxrss};
}

double RunPiped(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(in.c_str(), O_RDONLY), STDIN_FILENO);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        Exec(argv);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed on %s\n", argv[0].c_str(), in.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string FileText(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    char chunk[1 << 16];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, got);
    std::fclose(file);
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The upper middle, without averaging: of four values the one at index 2. Needs at least one
    // value.
    return values[values.size() / 2];
}

Measure Summary(std::vector<Measure> all) {
    std::sort(all.begin(), all.end(),
              [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    // Both times come from this one run; only its peak is then raised to the highest of all runs.
    Measure median = all[all.size() / 2];
    for (const Measure& m : all) median.peakKiB = std::max(median.peakKiB, m.peakKiB);
    return median;
}

}  // namespace velkor::bench
