#pragma once
// Running whole programs for the benchmarks: wall time, processor time and
// peak memory of a child, and the summaries the reports give.
#include <string>
#include <vector>

namespace velkor::bench {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    long peakKiB = 0;
};

// Runs argv with standard output to /dev/null; wall time and peak memory.
// Ends the benchmark when the program fails.
Measure RunOnce(const std::vector<std::string>& argv);
// Runs argv with standard input from in and standard output to out; its
// wall time. Ends the benchmark when the program fails.
double RunPiped(const std::vector<std::string>& argv, const std::string& in, const std::string& out);
std::string FileText(const std::string& path);
double Median(std::vector<double> values);
// The median time and the highest peak memory of some runs.
Measure Summary(std::vector<Measure> all);

}  // namespace velkor::bench
