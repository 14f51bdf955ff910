#!/usr/bin/env bash
# Builds Velkor and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build ui test

# Configuring again is cheap and applies changed options.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "velkor: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); built build/ui/velkor, start it from a desktop session."
  exit 1
fi
exec build/ui/velkor
