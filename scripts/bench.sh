#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build ui test bench gpsbabel

# Configuring again is cheap and applies changed options.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_BUILD_BENCH=ON -DVELKOR_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench

echo "== conversion pieces (Google Benchmark)"
build-bench/bench/conversion_bench --benchmark_min_time=0.5
echo "== a million caches around a place and along a 5,000-point track, against no distance"
build-bench/bench/distance_bench
echo "== a million POIs in each format, against the POI Warner File"
build-bench/bench/format_bench
echo "== software extended type against the x87 unit"
build-bench/bench/extended_vs_x87
echo "== whole program"
# 10 M records for --unique's figure at the size the set must hold.
for records in 400000 4000000 10000000; do
  build-bench/bench/velkor-program-compare build-bench/tools/velkor-convert build-bench/bench/naive-convert "$records"
done
# Threads against one thread where 5 cores are all there is: the process may
# use the first 5 of its cores (velkor-convert's default is that many threads).
if [[ $(nproc) -ge 5 ]]; then
  five=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) if (n++ < 5) print c }' | paste -sd,)
  echo "== whole program on 5 cores ($five)"
  for records in 200000 1000000; do
    taskset -c "$five" build-bench/bench/velkor-program-compare build-bench/tools/velkor-convert \
      build-bench/bench/naive-convert "$records"
  done
  echo "== GPX on 5 cores ($five), against --jobs 1 and GPSBabel in the same run"
  taskset -c "$five" build-bench/bench/velkor-gpx-compare build-bench/tools/velkor-convert 100000
fi
echo "== GPX against the export of the same caches, and against GPSBabel"
# A pocket query's 1,000 caches, and a large file.
build-bench/bench/velkor-gpx-compare build-bench/tools/velkor-convert 1000 400000
echo "== window commands (offscreen)"
for records in 400000 1000000; do
  build-bench/bench/window_bench "$records" 2>/dev/null
done
build-bench/bench/window_bench 300000 GPX 2>/dev/null
echo "== browser edition (headless Chromium) against velkor-convert"
if command -v chromium >/dev/null && [[ -f web/dist/index.html && -d web/node_modules ]]; then
  (cd web && node bench/browser_bench.mjs "$PWD/../build-bench/tools/velkor-convert" "$PWD/../build-bench/bench/velkor-gen-export")
  # A laptop's export: on every core, and with Chromium on the last two
  # cores the process may use (a laptop's two).
  two=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) print c }' | tail -n 2 | paste -sd,)
  for cores in "" "$two"; do
    (cd web && node bench/browser_bench.mjs ${cores:+--cores "$cores"} \
      "$PWD/../build-bench/tools/velkor-convert" "$PWD/../build-bench/bench/velkor-gen-export" 282547)
  done
else
  echo "(run scripts/web_test.sh first: it builds the page and installs the browser driver)"
fi
