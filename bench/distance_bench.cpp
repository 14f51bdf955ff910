// A country's caches around a place and along a long track, against the
// same run without either, and against a run that keeps nothing: each figure
// is a ratio of runs timed one after the other in the same iteration, so the
// machine's noise falls on all of them.
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "conversion/conversion_run.h"
#include "conversion/output_text.h"
#include "conversion/route_corridor.h"

namespace {

using namespace velkor;

constexpr std::size_t kRecords = 1'000'000;

// Caches spread over Germany's box, five decimals, as a country's export.
const std::string& CountryExport() {
    static const std::string text = [] {
        std::mt19937_64 random(2027);
        std::uniform_int_distribution<int> lat(4730000, 5500000), lon(590000, 1500000);
        std::string out = "#no,name,owner,difficulty,terrain,lat,lon,type,size,waypoint\r\n";
        const auto decimal = [](int value) {
            const std::string digits = std::to_string(value);
            return digits.substr(0, digits.size() - 5) + "." + digits.substr(digits.size() - 5);
        };
        for (std::size_t i = 0; i < kRecords; ++i) {
            out += std::to_string(i) + ",\"Cache number " + std::to_string(i) + "\",owner,2,2," +
                   decimal(lat(random)) + "," + decimal(lon(random)) + ",\"Traditional Cache\",Regular,GC" +
                   std::to_string(100000 + i) + "\r\n";
        }
        return out;
    }();
    return text;
}

// A drive of track points some 150 m apart, winding north from the Alps
// (5,000 points: 750 km; 50,000 points wind on over the country).
std::shared_ptr<const RouteCorridor> LongTrack(int points) {
    const auto make = [](int count) {
        std::mt19937_64 random(5000);
        std::uniform_real_distribution<double> turn(-20, 20);
        std::vector<GeoPoint> line;
        GeoPoint at{47.6, 9.5};
        double heading = 10;
        for (int i = 0; i < count; ++i) {
            line.push_back(at);
            heading += turn(random);
            heading = std::max(-40.0, std::min(60.0, heading));
            // Back south within the country's box.
            if (at.latitude > 54.8 && heading < 90) heading += 180;
            if (at.latitude < 47.5 && heading > 90) heading -= 180;
            double ignored = 0;
            GeographicLib::Geodesic::WGS84().Direct(at.latitude, at.longitude, heading, 150, at.latitude,
                                                    at.longitude, ignored);
        }
        return std::make_shared<const RouteCorridor>(RouteLines{line});
    };
    static const std::shared_ptr<const RouteCorridor> shortTrack = make(5000);
    if (points == 5000) return shortTrack;
    static const std::shared_ptr<const RouteCorridor> longTrack = make(points);
    return longTrack;
}

double Run(const FilterSettings& settings, std::size_t& lines) {
    const auto start = std::chrono::steady_clock::now();
    OutputText output;
    ConversionRunner run("GC_country.db", settings, [&](std::string_view line) { output.AppendLine(line); });
    // The nearest N and the orders: chosen as the run goes, written at its end.
    std::optional<NearestSelection> chosen;
    if (settings.Ranked()) {
        chosen.emplace(SelectionFor(settings));
        run.RankInto([&](const RankedLine& line) { chosen->Add(line); });
    }
    run.FeedBytes(CountryExport());
    run.Finish();
    if (chosen) chosen->TakeInOutputOrder([&](const RankedLine& line) { output.AppendLine(line.line); });
    lines = output.Pending().size();
    benchmark::DoNotOptimize(output.Pending().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(benchmark::State& state, const FilterSettings& filtered) {
    // Also against a run whose box keeps nothing: every record read and
    // compared, no line written, which leaves the distance's own cost.
    FilterSettings boxed;
    boxed.LatMaxText = "-91";
    double plain = 0, with = 0, none = 0;
    std::size_t plainBytes = 0, withBytes = 0, noBytes = 0;
    for (auto _ : state) {
        plain += Run(FilterSettings{}, plainBytes);
        with += Run(filtered, withBytes);
        none += Run(boxed, noBytes);
    }
    state.counters["x_unfiltered"] = with / plain;
    state.counters["x_box_keeping_none"] = with / none;
    state.counters["kept_percent"] = 100.0 * static_cast<double>(withBytes) / static_cast<double>(plainBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

void BM_MillionNearAPlace(benchmark::State& state) {
    FilterSettings settings;
    settings.NearLatitudeText = "51.0";
    settings.NearLongitudeText = "10.5";
    settings.WithinText = "50";
    Compare(state, settings);
}
BENCHMARK(BM_MillionNearAPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MillionAlongATrackOf5000Points(benchmark::State& state) {
    FilterSettings settings;
    settings.Along = LongTrack(5000);
    settings.WithinText = "2";
    Compare(state, settings);
}
BENCHMARK(BM_MillionAlongATrackOf5000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MillionAlongATrackOf50000Points(benchmark::State& state) {
    FilterSettings settings;
    settings.Along = LongTrack(50000);
    settings.WithinText = "2";
    Compare(state, settings);
}
BENCHMARK(BM_MillionAlongATrackOf50000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

// Indexing a track of 50,000 points, per point.
void BM_IndexOfATrackOf50000Points(benchmark::State& state) {
    RouteLines track(1);
    for (int i = 0; i < 50000; ++i) track[0].push_back({47.6 + i * 0.00013, 9.5 + (i % 7) * 0.0001});
    for (auto _ : state) {
        const RouteCorridor route(track);
        benchmark::DoNotOptimize(route.BoxCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50000);
}
BENCHMARK(BM_IndexOfATrackOf50000Points)->Unit(benchmark::kMillisecond);

// Indexing 2,000 points back and forth between longitudes 0 and 179 on the
// equator (four million pieces of 10 km) against indexing a track of 2,000
// points 150 m apart, timed one after the other in the same iteration.
void BM_IndexOf2000PointsOverHalfTheEquator(benchmark::State& state) {
    RouteLines across(1), track(1);
    for (int i = 0; i < 2000; ++i) {
        across[0].push_back({0, i % 2 == 0 ? 0.0 : 179.0});
        track[0].push_back({47.6 + i * 0.00135, 9.5});
    }
    double wide = 0, narrow = 0;
    std::size_t boxes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const RouteCorridor a(across);
        const auto middle = std::chrono::steady_clock::now();
        const RouteCorridor b(track);
        const auto end = std::chrono::steady_clock::now();
        wide += std::chrono::duration<double>(middle - start).count();
        narrow += std::chrono::duration<double>(end - middle).count();
        boxes = a.BoxCount();
        benchmark::DoNotOptimize(b.BoxCount());
    }
    state.counters["x_track"] = wide / narrow;
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_IndexOf2000PointsOverHalfTheEquator)->Unit(benchmark::kMillisecond)->Iterations(20);

// The nearest N against the same distance keeping all, in input order.
void CompareRanked(benchmark::State& state, const FilterSettings& unranked, const FilterSettings& ranked) {
    double plain = 0, with = 0;
    std::size_t plainBytes = 0, withBytes = 0;
    for (auto _ : state) {
        plain += Run(unranked, plainBytes);
        with += Run(ranked, withBytes);
    }
    state.counters["x_same_distance_all_in_input_order"] = with / plain;
    state.counters["kept_percent"] = 100.0 * static_cast<double>(withBytes) / static_cast<double>(plainBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

void BM_MillionNearest10000ToAPlace(benchmark::State& state) {
    FilterSettings settings;
    settings.NearLatitudeText = "51.0";
    settings.NearLongitudeText = "10.5";
    settings.WithinText = "5000";
    FilterSettings ranked = settings;
    ranked.NearestText = "10000";
    ranked.Order = OutputOrder::Distance;
    CompareRanked(state, settings, ranked);
}
BENCHMARK(BM_MillionNearest10000ToAPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MillionAlongATrackInItsOrder(benchmark::State& state) {
    FilterSettings settings;
    settings.Along = LongTrack(5000);
    settings.WithinText = "2";
    FilterSettings ranked = settings;
    ranked.Order = OutputOrder::Route;
    CompareRanked(state, settings, ranked);
}
BENCHMARK(BM_MillionAlongATrackInItsOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
