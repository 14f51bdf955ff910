#!/usr/bin/env bash
# Builds the Debian package (CPack, dependencies from dpkg-shlibdeps) and
# checks it with lintian. With --install-test (as root, on a scratch
# machine such as CI's) it also installs the package with apt-get, converts
# an example with the installed files, and removes it again, checking that
# nothing is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build ui package desktop

# Configuring again is cheap and applies changed options.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_BUILD_TESTS=OFF >/dev/null
cmake --build build-package
rm -f build-package/velkor_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb="$(ls build-package/velkor_*.deb)"
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends
# Errors fail the build; the warnings that remain are listed in the README.
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "lintian found errors in $deb" >&2; exit 1; }

if [[ "${1:-}" == "--install-test" ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "--install-test needs root" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "./$deb" >/dev/null
  velkor-convert --version
  velkor --version
  out="$(mktemp)"
  velkor-convert -q --comment waypoint /usr/share/doc/velkor/examples/GC_schwarzwald.db >"$out"
  [[ -s "$out" ]] || { echo "the installed converter wrote nothing" >&2; exit 1; }
  head -n 2 "$out"
  rm -f "$out"
  # The desktop offers it for the exports (by name), GPX files and pocket
  # queries: the package's triggers have updated the MIME and menu databases.
  desktop-file-validate /usr/share/applications/velkor.desktop
  for type in application/x-velkor-geocache-export application/gpx+xml; do
    [[ "$(xdg-mime query default "$type")" == velkor.desktop ]] || { echo "velkor is not offered for $type" >&2; exit 1; }
  done
  # Zip archives are not all pocket queries: Velkor does not claim them.
  ! grep -q '^application/zip=.*velkor.desktop' /usr/share/applications/mimeinfo.cache ||
    { echo "velkor claims every zip archive" >&2; exit 1; }
  grep -qi 'velkor-geocache-export:gc\*\.db' /usr/share/mime/globs2 || { echo "the exports' names are not in the MIME database" >&2; exit 1; }
  echo "offered for exports and GPX files"
  files="$(dpkg -L velkor | grep -v '^/usr$\|^/usr/share$\|^/\.$')"
  apt-get purge -y -qq velkor >/dev/null
  ! dpkg -s velkor >/dev/null 2>&1 || { echo "velkor still installed" >&2; exit 1; }
  left=0
  while read -r file; do
    if [[ -f "$file" || -L "$file" ]]; then echo "left behind: $file" >&2; left=1; fi
  done <<<"$files"
  [[ $left -eq 0 ]] || exit 1
  echo "package installed, used and removed cleanly"
fi
