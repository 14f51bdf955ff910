#!/usr/bin/env bash
# Builds the browser edition and tests it in Debian's Chromium, headless
# (puppeteer-core from npm, pinned in web/package-lock.json; no browser is
# downloaded). Needs velkor-convert and the export generator built natively.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build bench browser
# Node.js and npm, from Debian where the machine has none of its own.
command -v npm >/dev/null || bash scripts/deps.sh node
bash web/build.sh
cmake -S . -B build-webtest -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_BUILD_UI=OFF -DVELKOR_BUILD_TESTS=OFF \
  -DVELKOR_BUILD_BENCH=ON >/dev/null
cmake --build build-webtest --target velkor-convert velkor-gen-export
export VELKOR_CONVERT="$PWD/build-webtest/tools/velkor-convert"
export VELKOR_GEN_EXPORT="$PWD/build-webtest/bench/velkor-gen-export"
(cd web && npm test)
