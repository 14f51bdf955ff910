#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each for
# a bounded time (seconds, default 30) from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/deps.sh build fuzz
# The readers' libraries are compiled from their sources, instrumented as
# the program's own code is, so that the fuzzer sees inside them.
bash scripts/third_party_sources.sh .cache/third_party

# Configuring again is cheap and applies changed options.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKOR_BUILD_UI=OFF -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_FUZZ=ON \
  -DVELKOR_THIRD_PARTY_SOURCES="$PWD/.cache/third_party" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$([[ "${CI:-}" == true ]] && echo ON || echo OFF)" >/dev/null
cmake --build build-fuzz

for target in split_record_line parse_decimal parse_integer format_fixed normalize_line_breaks conversion_run gpx_reader route_reader \
    append_session ov2_writer csv_poi_writer gpx_poi_writer gpi_writer; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  log="build-fuzz/fuzz_$target.log"
  # Each input within bounded memory and time: a reader that grows or
  # slows without bound on some input fails here.
  if ! build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="build-fuzz/crash-$target-" \
      "$corpus" "fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in build-fuzz/crash-$target-*" >&2
    exit 1
  fi
  grep -E "^#[0-9]+.*(DONE|pulse)" "$log" | tail -n 1 || true
done
echo "fuzzing: no target failed"
