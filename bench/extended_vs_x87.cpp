// The number work of a whole run (both coordinates read and narrowed to
// doubles, four bound comparisons, both written) done by the software
// extended type against the same work on the x87 unit, rounds taking turns.
// The two must write the same text, byte for byte, or the benchmark fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/export_generator.h"
#include "conversion/decimal_separator.h"
#include "conversion/line_text.h"
#include "conversion/numeric_text.h"
#include "conversion/record_fields.h"
#include "tests/conversion/oracle/x87_reference.h"

namespace {

using namespace velkor;

struct Texts {
    std::vector<std::string> latitudes, longitudes;
};

Texts Coordinates(int records) {
    Texts texts;
    const std::string exportText = bench::GenerateExport("GC", records);
    RecordFields fields;
    ForEachLine(exportText, [&](std::string_view line) {
        SplitRecordLine(line, fields);
        if (fields.Count() > 6) {
            texts.latitudes.emplace_back(fields.Field(5));
            texts.longitudes.emplace_back(fields.Field(6));
        }
    });
    return texts;
}

// The text both coordinates of each kept record are written to, all records
// together, so that the two ways can be held equal byte for byte.
template <typename Number, typename ParseBound, typename ReadCoordinate, typename Widen, typename Append>
std::string RunWork(const Texts& texts, ParseBound parseBound, ReadCoordinate read, Widen widen,
                    Append append) {
    const Number bounds[4] = {parseBound("-180.0"), parseBound("180.0"), parseBound("-180.0"),
                              parseBound("180.0")};
    std::string out;
    out.reserve(texts.latitudes.size() * 24);
    for (std::size_t i = 0; i < texts.latitudes.size(); ++i) {
        double latitude = 0, longitude = 0;
        if (!read(texts.latitudes[i], latitude) || !read(texts.longitudes[i], longitude)) continue;
        if (!(bounds[0] < widen(longitude) && bounds[1] > widen(longitude) && bounds[2] < widen(latitude) &&
              bounds[3] > widen(latitude))) {
            continue;
        }
        append(out, longitude, 6);
        out += ',';
        append(out, latitude, 5);
        out += '\n';
    }
    return out;
}

double Seconds(const std::function<std::string()>& work, std::string& check) {
    const auto start = std::chrono::steady_clock::now();
    check = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    if (!x87::kAvailable) {
        std::puts("extended vs x87: no x87 unit on this platform, nothing to compare");
        return 0;
    }
    SetDecimalSeparator('.');
    const Texts texts = Coordinates(400000);
    // The run's own way, against the replaced one on the x87 unit.
    const auto software = [&] {
        return RunWork<Extended>(
            texts, [](std::string_view t) { return ParseDecimal(t); },
            [](std::string_view t, double& d) { return TryParseDecimalAsDouble(t, d) && !std::isinf(d); },
            [](double d) { return d; }, [](std::string& out, double d, int n) { AppendFixed(out, d, n); });
    };
    const auto unit = [&] {
        return RunWork<long double>(
            texts, [](std::string_view t) { return x87::ParseDecimal(t); },
            [](std::string_view t, double& d) {
                try {
                    d = static_cast<double>(x87::ParseDecimal(t));
                    return !std::isinf(d);
                } catch (const std::exception&) {
                    return false;
                }
            },
            [](double d) { return static_cast<long double>(d); },
            [](std::string& out, double d, int n) { x87::AppendFixed(out, d, n); });
    };
    std::vector<double> ratios;
    double bestSoftware = 1e9, bestUnit = 1e9;
    for (int round = 0; round < 9; ++round) {
        std::string a, b;
        const double s = Seconds(software, a);
        const double u = Seconds(unit, b);
        if (a != b || a.empty()) {
            std::printf("the two ways wrote different texts (%zu and %zu bytes)\n", a.size(), b.size());
            return 1;
        }
        ratios.push_back(s / u);
        bestSoftware = std::min(bestSoftware, s);
        bestUnit = std::min(bestUnit, u);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("number work of a run, %zu records: software extended %.3f s, x87 unit %.3f s (best of 9)\n",
                texts.latitudes.size(), bestSoftware, bestUnit);
    std::puts("both ways wrote the same text, byte for byte");
    std::printf(
        "software / x87 time: median %.2fx (range %.2f-%.2f; below 1 means the software type is faster)\n",
        ratios[ratios.size() / 2], ratios.front(), ratios.back());
    return 0;
}
