#!/usr/bin/env bash
# Installs the Debian packages that Velkor's build needs, when any is missing.
# Usage: scripts/deps.sh GROUP...   (groups: build ui test format bench fuzz desktop ...)
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++ pkg-config libexpat1-dev libminizip-dev zlib1g-dev libgeographiclib-dev libboost-dev"
  [ui]="qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev fonts-liberation2"
  [test]="libgtest-dev googletest libmpfr-dev"
  [format]="clang-format"
  [bench]="libbenchmark-dev"
  [gpsbabel]="gpsbabel libxml2-utils"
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

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done

# The libraries that read users' files are tested as users run them: at
# Debian's current security release. Only those already installed are
# upgraded, and only where Debian's indexes name a newer version.
readers=(libexpat1 libexpat1-dev zlib1g zlib1g-dev libminizip1 libminizip-dev
         libgeographiclib23 libgeographiclib-dev)
outdated() {
  local present=() pkg have candidate
  for pkg in "${readers[@]}"; do
    installed "$pkg" && present+=("$pkg")
  done
  [[ ${#present[@]} -gt 0 ]] || return 0
  apt-cache policy "${present[@]}" 2>/dev/null |
    awk '/^[^ ]/ { pkg = $1; sub(/:$/, "", pkg) } /^  Installed:/ { have = $2 } /^  Candidate:/ { print pkg, have, $2 }' |
    while read -r pkg have candidate; do
      if [[ "$have" != "(none)" && "$candidate" != "(none)" ]] && dpkg --compare-versions "$candidate" gt "$have"; then
        echo "$pkg"
      fi
    done
}
upgrades=()
stale=0
if [[ " $* " == *" build "* ]] && command -v apt-get >/dev/null 2>&1; then
  mapfile -t upgrades < <(outdated)
  # Indexes older than a day may not know the latest security release.
  find /var/lib/apt/lists -maxdepth 1 -name '*InRelease' -mmin -1440 2>/dev/null | grep -q . || stale=1
fi
[[ ${#missing[@]} -eq 0 && ${#upgrades[@]} -eq 0 && $stale -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Velkor needs these Debian/Ubuntu packages (or your system's equivalents): ${missing[*]}" >&2
  echo "Install them, then run this command again." >&2
  exit 1
fi
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  # Only root refreshes old indexes unasked.
  if [[ ${#missing[@]} -eq 0 && ${#upgrades[@]} -eq 0 ]]; then
    echo "deps.sh: Debian's package indexes are over a day old; run apt-get update as root" \
      "to build with the current security release" >&2
    exit 0
  fi
  command -v sudo >/dev/null 2>&1 ||
    { echo "Run as root or install sudo: apt-get install ${missing[*]} ${upgrades[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Asked again after the update: the indexes may name newer ones now.
mapfile -t upgrades < <([[ " $* " == *" build "* ]] && outdated)
if [[ ${#upgrades[@]} -gt 0 ]]; then
  echo "Upgrading to Debian's current release: ${upgrades[*]}"
  "${sudo[@]}" apt-get install -y -qq -o Dpkg::Use-Pty=0 --only-upgrade --no-install-recommends "${upgrades[@]}"
fi
