#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build ui test desktop xserver gpsbabel

# Configuring again is cheap and applies changed options.
# CI keeps the build free of warnings: there they are errors.
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j2
