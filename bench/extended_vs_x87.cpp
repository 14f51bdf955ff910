// The number work of a whole run (both coordinates read, four bound
// comparisons, both written) done the run's own way, on the software
// extended type, against the same work on the x87 unit, rounds taking turns.
// The two must write the same text, byte for byte, or the benchmark fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/export_generator.h"
#include "conversion/coordinate.h"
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

// Bounds that cut, so that every comparison matters.
constexpr const char* kBounds[4] = {"-120.5", "150.25", "-60.125", "75.5"};  // lon min, max; lat min, max

// The run's own number work: each coordinate read, tested against the box
// and written, by way of its double only where that is needed.
std::string RunOwnWork(const Texts& texts) {
    BoxBound bounds[4];
    for (int i = 0; i < 4; ++i) TryParseBoxBound(kBounds[i], bounds[i]);
    std::string out;
    out.reserve(texts.latitudes.size() * 24);
    Coordinate latitude, longitude;
    char text[2 * kMaxFixedLength + 2];
    for (std::size_t i = 0; i < texts.latitudes.size(); ++i) {
        if (!latitude.Read(texts.latitudes[i]) || !longitude.Read(texts.longitudes[i]) ||
            latitude.Overflowed() || longitude.Overflowed()) {
            continue;
        }
        if (!(longitude.Above(bounds[0]) && longitude.Below(bounds[1]) && latitude.Above(bounds[2]) &&
              latitude.Below(bounds[3]))) {
            continue;
        }
        char* p = longitude.Write(text, 6);
        *p++ = ',';
        p = latitude.Write(p, 5);
        *p++ = '\n';
        out.append(text, p);
    }
    return out;
}

// The same work as the program did it on the x87 unit: both read to long
// doubles and narrowed, compared widened, written by the x87 code.
std::string X87Work(const Texts& texts) {
    long double bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = x87::ParseDecimal(kBounds[i]);
    const auto read = [](std::string_view t, double& d) {
        try {
            d = static_cast<double>(x87::ParseDecimal(t));
            return !std::isinf(d);
        } catch (const std::exception&) {
            return false;
        }
    };
    std::string out;
    out.reserve(texts.latitudes.size() * 24);
    for (std::size_t i = 0; i < texts.latitudes.size(); ++i) {
        double latitude = 0, longitude = 0;
        if (!read(texts.latitudes[i], latitude) || !read(texts.longitudes[i], longitude)) continue;
        const long double lon = longitude, lat = latitude;
        if (!(bounds[0] < lon && bounds[1] > lon && bounds[2] < lat && bounds[3] > lat)) continue;
        x87::AppendFixed(out, longitude, 6);
        out += ',';
        x87::AppendFixed(out, latitude, 5);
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
    const auto software = [&] { return RunOwnWork(texts); };
    const auto unit = [&] { return X87Work(texts); };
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
