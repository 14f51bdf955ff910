// The number work of a whole run (both coordinates read and narrowed to
// doubles, four bound comparisons, both written) done by the software
// extended type against the same work on the x87 unit, rounds taking turns.
#include <algorithm>
#include <chrono>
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

template <typename Number, typename Parse, typename Narrow, typename Widen, typename Append>
std::size_t RunWork(const Texts& texts, Parse parse, Narrow narrow, Widen widen, Append append) {
    const Number bounds[4] = {parse("-180.0"), parse("180.0"), parse("-180.0"), parse("180.0")};
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < texts.latitudes.size(); ++i) {
        try {
            const double latitude = narrow(parse(texts.latitudes[i]));
            const double longitude = narrow(parse(texts.longitudes[i]));
            if (!(bounds[0] < widen(longitude) && bounds[1] > widen(longitude) &&
                  bounds[2] < widen(latitude) && bounds[3] > widen(latitude))) {
                continue;
            }
            out.clear();
            append(out, longitude, 6);
            append(out, latitude, 5);
            kept += out.size();
        } catch (const std::exception&) {
        }
    }
    return kept;
}

double Seconds(const std::function<std::size_t()>& work, std::size_t& check) {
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
    const auto software = [&] {
        return RunWork<Extended>(
            texts, [](std::string_view t) { return ParseDecimal(t); },
            [](Extended x) { return x.ToDouble(); }, [](double d) { return d; },
            [](std::string& out, double d, int n) { AppendFixed(out, d, n); });
    };
    const auto unit = [&] {
        return RunWork<long double>(
            texts, [](std::string_view t) { return x87::ParseDecimal(t); },
            [](long double x) { return static_cast<double>(x); },
            [](double d) { return static_cast<long double>(d); },
            [](std::string& out, double d, int n) { x87::AppendFixed(out, d, n); });
    };
    std::vector<double> ratios;
    double bestSoftware = 1e9, bestUnit = 1e9;
    for (int round = 0; round < 9; ++round) {
        std::size_t a = 0, b = 0;
        const double s = Seconds(software, a);
        const double u = Seconds(unit, b);
        if (a != b) {
            std::printf("the two paths wrote different amounts (%zu, %zu)\n", a, b);
            return 1;
        }
        ratios.push_back(s / u);
        bestSoftware = std::min(bestSoftware, s);
        bestUnit = std::min(bestUnit, u);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("number work of a run, %zu records: software extended %.3f s, x87 unit %.3f s (best of 9)\n",
                texts.latitudes.size(), bestSoftware, bestUnit);
    std::printf(
        "software / x87 time: median %.2fx (range %.2f-%.2f; below 1 means the software type is faster)\n",
        ratios[ratios.size() / 2], ratios.front(), ratios.back());
    return 0;
}
