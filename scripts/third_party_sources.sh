#!/usr/bin/env bash
# Unpacks the sources of the libraries that the browser edition compiles
# itself (expat for GPX, zlib and minizip for zip archives, GeographicLib
# for distances; the cross builds take GeographicLib too): Debian's source
# packages of the same releases that the desktop builds link, fetched with
# apt-get source (apt checks them against Debian's signed indexes) and
# pinned here by Debian's version, the current security release that
# scripts/deps.sh brings the desktop's libraries to, and by the checksum of
# each upstream tarball.
# Usage: scripts/third_party_sources.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: third_party_sources.sh DIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# package debian-version upstream-version sha256-of-the-orig-tarball
pins=(
  "expat 2.5.0-1+deb12u6 2.5.0 ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757"
  "zlib 1:1.2.13.dfsg-1+deb12u1 1.2.13.dfsg 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "minizip 1.1-8+deb12u1 1.1 7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1"
  "geographiclib 2.1.2-1 2.1.2 b062b472dae3d371b3005f4ea2fc59af687b8ea76eb23df732ec11c500fba959"
)

# Each unpacked tree names the Debian version it holds; a tree of another
# release is unpacked anew.
current() { [[ "$(cat "$out/$1-$3/.debian-version" 2>/dev/null)" == "$2" ]]; }
missing=0
for pin in "${pins[@]}"; do
  read -r package debian version _ <<<"$pin"
  current "$package" "$debian" "$version" || missing=1
done
[[ $missing -eq 0 ]] && exit 0

bash scripts/deps.sh sources
# Debian's source indexes, in a private apt state, for the suite the
# machine's own sources name and its security updates.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
apt="$out/.apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
cat >"$apt/sources/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
apt-get "${options[@]}" update -qq

for pin in "${pins[@]}"; do
  read -r package debian version sum <<<"$pin"
  current "$package" "$debian" "$version" && continue
  work="$out/.download/$package"
  rm -rf "$work" "$out/$package-$version"
  mkdir -p "$work"
  (cd "$work" && apt-get "${options[@]}" source --download-only -qq "$package=$debian" >/dev/null) ||
    { echo "third_party_sources: Debian no longer has $package $debian" >&2; exit 1; }
  orig=("$work/${package}_${version}.orig.tar."*)
  [[ -f "${orig[0]}" ]] || { echo "third_party_sources: Debian's $package is no longer $version" >&2; exit 1; }
  echo "$sum  ${orig[0]}" | sha256sum --check --quiet ||
    { echo "third_party_sources: ${orig[0]} is not the pinned release" >&2; exit 1; }
  # Debian's own patches (its security fixes) applied, as in the desktop's
  # library: dpkg-source fails if one does not apply.
  (cd "$work" && dpkg-source --no-check -x ./*.dsc "$out/$package-$version" >/dev/null)
  echo "$debian" >"$out/$package-$version/.debian-version"
  rm -rf "$work"
done
rm -rf "$out/.download"
rm -f "$out"/*.orig.tar.*
