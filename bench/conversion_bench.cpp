// Throughput of the conversion pieces, on generated exports.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/export_generator.h"
#include "conversion/conversion_run.h"
#include "conversion/line_text.h"
#include "conversion/numeric_text.h"
#include "conversion/output_text.h"
#include "conversion/record_fields.h"

namespace {

using namespace velkor;

// The lines are views into text's own buffer, so text must stay unchanged once they are taken, and
// a copied Sample would still view the text of the one it was copied from.
struct Sample {
    std::string text;
    std::vector<std::string_view> lines;
    // The sum of the lengths of the views, so whatever ForEachLine leaves out between lines is not
    // in the byte rates.
    std::size_t bytes = 0;
};

// Built at the first call and shared by the benchmarks after that. They call it before their timed
// loops, so generating the export is not part of a figure.
const Sample& Export() {
    static const Sample sample = [] {
        Sample s;
        s.text = bench::GenerateExport("GC", 100000);
        ForEachLine(s.text, [&](std::string_view line) { s.lines.push_back(line); });
        for (auto line : s.lines) s.bytes += line.size();
        // The views outlast this return because a long string hands over its heap buffer when
        // moved. A text short enough to be held inside the string object would leave them
        // dangling.
        return s;
    }();
    return sample;
}

std::vector<std::string> Coordinates() {
    std::vector<std::string> texts;
    RecordFields fields;
    for (auto line : Export().lines) {
        SplitRecordLine(line, fields);
        // Field 6 exists only from seven fields on, and shorter lines give neither text. The
        // fields are not checked to be numbers here, so the texts can hold some that do not parse.
        if (fields.Count() > 6) {
            texts.emplace_back(fields.Field(5));
            texts.emplace_back(fields.Field(6));
        }
    }
    return texts;
}

// One RecordFields takes every line, so the figure is that of refilling it, not of making a new
// one per line.
void BM_SplitRecordLine(benchmark::State& state) {
    const Sample& sample = Export();
    RecordFields fields;
    for (auto _ : state) {
        for (auto line : sample.lines) {
            SplitRecordLine(line, fields);
            benchmark::DoNotOptimize(fields.Count());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sample.lines.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.bytes));
}
BENCHMARK(BM_SplitRecordLine)->Unit(benchmark::kMillisecond);

// The same lines split by bit masks where they are plain (the others by the
// general splitter), as the batch converter splits them.
void BM_SplitPlainRecord(benchmark::State& state) {
    const Sample& sample = Export();
    // The end of the whole text, not of a line: near the end of a line the window may run on into
    // the lines after it.
    const char* const textEnd = sample.text.data() + sample.text.size();
    RecordFields fields;
    for (auto _ : state) {
        for (auto line : sample.lines) {
            // The order of the two tests matters: SplitPlainRecordAt gets a pointer without a
            // length, so it is called only where a full window of text is left. A negative result
            // means it did not split the line, and the general splitter then fills the same
            // fields.
            if (textEnd - line.data() < static_cast<std::ptrdiff_t>(kPlainRecordWindow) ||
                SplitPlainRecordAt(line.data(), fields, SIZE_MAX) < 0) {
                SplitRecordLine(line, fields);
            }
            benchmark::DoNotOptimize(fields.Count());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sample.lines.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.bytes));
}
BENCHMARK(BM_SplitPlainRecord)->Unit(benchmark::kMillisecond);

void BM_ParseDecimal(benchmark::State& state) {
    const std::vector<std::string> texts = Coordinates();
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    for (auto _ : state) {
        for (const auto& text : texts) {
            Extended value;
            // Both the result and the value are kept from being optimized away, so texts that fail
            // to parse are timed along with the others.
            benchmark::DoNotOptimize(TryParseDecimal(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseDecimal)->Unit(benchmark::kMillisecond);

void BM_FormatFixed(benchmark::State& state) {
    std::vector<double> values;
    for (const auto& text : Coordinates()) {
        // Texts that ParseDecimal throws on are dropped here, before the timing, so the loop below
        // formats numbers only.
        try {
            values.push_back(ParseDecimal(text).ToDouble());
        } catch (const std::exception&) {
        }
    }
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Started anew in each iteration, so that after the loop it holds the output of one pass,
        // which is then multiplied by the number of iterations.
        bytes = 0;
        for (const double value : values) {
            out.clear();
            AppendFixed(out, value, 6);
            bytes += out.size();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FormatFixed)->Unit(benchmark::kMillisecond);

void BM_ConversionRun(benchmark::State& state) {
    const Sample& sample = Export();
    for (auto _ : state) {
        // Declared before the run, whose callback refers to it, so that it is destroyed after the
        // run. Making both anew is part of the time.
        OutputText output;
        ConversionRunner run("GC_bench.db", FilterSettings{},
                             [&](std::string_view line) { output.AppendLine(line); });
        // Feed gets lines already cut, so finding the line ends is not in this figure, while
        // FeedBytes in StreamedRun has to find them itself.
        for (auto line : sample.lines) run.Feed(line);
        benchmark::DoNotOptimize(output.Pending().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sample.lines.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.bytes));
}
BENCHMARK(BM_ConversionRun)->Unit(benchmark::kMillisecond);

// The run fed the export's bytes, as every edition feeds it.
void StreamedRun(benchmark::State& state, const FilterSettings& settings) {
    const Sample& sample = Export();
    for (auto _ : state) {
        OutputText output;
        ConversionRunner run("GC_bench.db", settings,
                             [&](std::string_view line) { output.AppendLine(line); });
        run.FeedBytes(sample.text);
        // Called before the output is looked at, so that whatever the run still does at its end is
        // timed too.
        run.Finish();
        benchmark::DoNotOptimize(output.Pending().data());
    }
    // Counted by the sample's lines and line bytes as in BM_ConversionRun, so the rates of the two
    // can be compared directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sample.lines.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.bytes));
}

void BM_ConversionRunStreamed(benchmark::State& state) { StreamedRun(state, FilterSettings{}); }
BENCHMARK(BM_ConversionRunStreamed)->Unit(benchmark::kMillisecond);

// The same with each cache once: every converted ID remembered and looked up.
void BM_ConversionRunStreamedEachCacheOnce(benchmark::State& state) {
    FilterSettings settings;
    settings.EachCacheOnce = true;
    StreamedRun(state, settings);
}
BENCHMARK(BM_ConversionRunStreamedEachCacheOnce)->Unit(benchmark::kMillisecond);

// The IDs of a million caches, as geocaching.com writes them ("GC" and
// base 31): the memory they take, as bytes per ID and against their own bytes.
void BM_SeenWaypointsMillion(benchmark::State& state) {
    std::vector<std::string> ids;
    std::size_t idBytes = 0;
    for (std::uint32_t i = 0; i < 1000000; ++i) {
        std::string id = "GC";
        // The product wraps at 32 bits, the remainder keeps it below 31 to the fifth, and the 4096
        // added makes even the smallest number three digits long. Digits come out lowest first: i
        // = 0 gives 4096, with remainders 4, 8 and 4, so "GC484". The largest numbers take six
        // digits.
        for (std::uint32_t n = i * 2654435761u % 28629151u + 4096; n != 0; n /= 31)
            id += "0123456789ABCDEFGHJKMNPQRTVWXYZ"[n % 31];
        idBytes += id.size();
        ids.push_back(std::move(id));
    }
    std::size_t memory = 0;
    for (auto _ : state) {
        SeenWaypoints seen;
        for (const std::string& id : ids) {
            // An ID met a second time is looked up but not inserted again.
            if (!seen.Contains(id)) seen.Insert(id);
        }
        // Read while the set is full and still alive. Each iteration overwrites it, so the
        // counters describe the last set built.
        memory = seen.MemoryBytes();
        benchmark::DoNotOptimize(memory);
    }
    // Divided by the number of IDs generated: 16,000,000 bytes for the million would show as 16.
    state.counters["bytes_per_id"] = static_cast<double>(memory) / static_cast<double>(ids.size());
    state.counters["x_id_bytes"] = static_cast<double>(memory) / static_cast<double>(idBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_SeenWaypointsMillion)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered by the BENCHMARK lines above.
BENCHMARK_MAIN();
