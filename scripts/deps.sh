#!/usr/bin/env bash
# Installs the Debian packages that Velkor's build needs, when any is missing.
# Usage: scripts/deps.sh GROUP...   (groups: build ui test format bench fuzz desktop ...)
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++ pkg-config libexpat1-dev libminizip-dev libgeographiclib-dev libboost-dev"
  [ui]="qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev fonts-liberation2"
  [test]="libgtest-dev googletest libmpfr-dev"
  [format]="clang-format"
  [bench]="libbenchmark-dev"
  [gpsbabel]="gpsbabel"
  [fuzz]="clang libclang-rt-dev"
  [desktop]="desktop-file-utils appstream shared-mime-info xdg-utils"
  [package]="lintian appstream dpkg-dev file fakeroot"
  [web]="emscripten node-acorn"
  [sources]="dpkg-dev debian-archive-keyring xz-utils bzip2"
  [browser]="chromium"
  [node]="nodejs npm"
  [xserver]="xvfb x11-utils"
  [cross]="g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user-static g++-mingw-w64-x86-64-posix wine64 g++-12-multilib"
)

wanted=()
for group in "$@"; do
  [[ -n "${groups[$group]:-}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
  read -r -a names <<<"${groups[$group]}"
  wanted+=("${names[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Velkor needs these Debian/Ubuntu packages (or your system's equivalents): ${missing[*]}" >&2
  echo "Install them, then run this command again." >&2
  exit 1
fi
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || { echo "Run as root or install sudo: apt-get install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
