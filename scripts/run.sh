#!/usr/bin/env bash
# Builds Velkor and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display the window cannot start: said at once, before any build.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "velkor: keine Anzeige verfügbar (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt): bitte in einer Desktop-Sitzung starten." >&2
  echo "Without one, velkor-convert does the same work: see the README's \"Batch converter\"." >&2
  exit 1
fi
bash scripts/deps.sh build ui test

# Configuring again is cheap and applies changed options.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/ui/velkor
