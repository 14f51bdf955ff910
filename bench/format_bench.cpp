// A million POIs written in each format, against writing them as the POI
// Warner File: each figure is a ratio of runs timed one after the other in
// the same iteration, so the machine's noise falls on both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/export_generator.h"
#include "conversion/conversion_run.h"
#include "conversion/output_text.h"
#include "conversion/poi_format.h"
#include "conversion/poi_lines.h"

namespace {

using namespace velkor;

constexpr std::size_t kRecords = 1'000'000;

const std::string& Export() {
    static const std::string text = bench::GenerateExport("GC", kRecords);
    return text;
}

template <typename Work>
double Seconds(const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A whole conversion as velkor-convert makes it: the lines (with their
// categories), then the file's bytes.
std::size_t Convert(PoiFormat format) {
    OutputText output;
    std::string categories;
    ConversionRunner run("GC_bench.db", FilterSettings{},
                         [&](std::string_view line, std::string_view category) {
                             output.AppendLine(line);
                             if (format != PoiFormat::Asc) categories.append(category).push_back('\n');
                         });
    run.FeedBytes(Export());
    run.Finish();
    if (format == PoiFormat::Asc) return output.Pending().size();
    const std::vector<PoiEntry> entries = ReadPoiLines(output.Pending(), categories);
    return WritePoiFile(format, entries, {}).size();
}

void CompareConversions(benchmark::State& state, PoiFormat format) {
    double asc = 0, other = 0;
    std::size_t ascBytes = 0, otherBytes = 0;
    for (auto _ : state) {
        asc += Seconds([&] { ascBytes = Convert(PoiFormat::Asc); });
        other += Seconds([&] { otherBytes = Convert(format); });
    }
    state.counters["x_asc"] = other / asc;
    state.counters["size_x_asc"] = static_cast<double>(otherBytes) / static_cast<double>(ascBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

// The writer alone, from the POI lines read once: against joining the
// same lines into the POI Warner File.
void CompareWriters(benchmark::State& state, PoiFormat format) {
    OutputText output;
    ConversionRunner run("GC_bench.db", FilterSettings{},
                         [&](std::string_view line) { output.AppendLine(line); });
    run.FeedBytes(Export());
    run.Finish();
    const std::vector<PoiEntry> entries = ReadPoiLines(output.Pending());
    double asc = 0, other = 0;
    for (auto _ : state) {
        asc += Seconds([&] { benchmark::DoNotOptimize(WritePoiFile(PoiFormat::Asc, entries, {}).size()); });
        other += Seconds([&] { benchmark::DoNotOptimize(WritePoiFile(format, entries, {}).size()); });
    }
    state.counters["x_asc"] = other / asc;
    state.counters["pois"] = static_cast<double>(entries.size());
}

void BM_ConvertMillionAsOv2(benchmark::State& state) { CompareConversions(state, PoiFormat::Ov2); }
void BM_ConvertMillionAsGpx(benchmark::State& state) { CompareConversions(state, PoiFormat::Gpx); }
void BM_ConvertMillionAsCsv(benchmark::State& state) { CompareConversions(state, PoiFormat::Csv); }
void BM_ConvertMillionAsGpi(benchmark::State& state) { CompareConversions(state, PoiFormat::Gpi); }
void BM_WriteMillionAsOv2(benchmark::State& state) { CompareWriters(state, PoiFormat::Ov2); }
void BM_WriteMillionAsGpi(benchmark::State& state) { CompareWriters(state, PoiFormat::Gpi); }
BENCHMARK(BM_ConvertMillionAsOv2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertMillionAsGpx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertMillionAsCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertMillionAsGpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteMillionAsOv2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteMillionAsGpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
