#!/usr/bin/env bash
# Installs into a scratch prefix and checks that a desktop finds everything.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/velkor bin/velkor-convert share/applications/velkor.desktop \
            share/icons/hicolor/48x48/apps/velkor.png share/icons/hicolor/256x256/apps/velkor.png \
            share/icons/hicolor/scalable/apps/velkor.svg share/man/man1/velkor-convert.1.gz share/man/man1/velkor.1.gz share/metainfo/org.example.velkor.Velkor.metainfo.xml share/mime/packages/velkor.xml; do
  [[ -e "$prefix/$file" ]] || { echo "missing after install: $file"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/velkor.desktop"
# File managers offer Velkor for the types it reads: the exports' own type
# (by name) and GPX, as the desktop's databases built from the prefix say.
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/home-data" XDG_CONFIG_HOME="$prefix/home-config"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
for type in application/x-velkor-geocache-export application/gpx+xml; do
  [[ "$(xdg-mime query default "$type")" == velkor.desktop ]] ||
    { echo "velkor is not offered for $type"; exit 1; }
done
grep -qi 'velkor-geocache-export:gc\*\.db' "$prefix/share/mime/globs2" || { echo "the exports' names are not in the MIME database"; exit 1; }
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.velkor.Velkor.metainfo.xml"
"$prefix/bin/velkor-convert" --version
if command -v man >/dev/null; then man -l "$prefix/share/man/man1/velkor-convert.1.gz" >/dev/null; fi
echo "install layout ok"
