#!/usr/bin/env bash
# Starts the real program on a virtual X server and reads its window's title
# as the window system holds it: exactly the caption, nothing appended.
set -euo pipefail
velkor="$1"
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || { echo "needs Xvfb and xwininfo"; exit 1; }
scratch="$(mktemp -d)"
cleanup() { kill "${app:-}" "${server:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")" HOME="$scratch" QT_QPA_PLATFORM=xcb
"$velkor" 2>/dev/null &
app=$!
for _ in $(seq 100); do
  names="$(xwininfo -root -tree 2>/dev/null | grep -o '"Velkor[^"]*"' || true)"
  [[ -n "$names" ]] && break
  sleep 0.1
done
echo "titles: ${names:-none}"
[[ "$names" == '"Velkor V1.1b by Tobrin"' ]]
