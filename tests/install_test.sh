#!/usr/bin/env bash
# Installs into a scratch prefix and checks that a desktop finds everything.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/velkor bin/velkor-convert share/applications/velkor.desktop \
            share/icons/hicolor/48x48/apps/velkor.png share/icons/hicolor/256x256/apps/velkor.png \
            share/icons/hicolor/scalable/apps/velkor.svg share/man/man1/velkor-convert.1.gz share/man/man1/velkor.1.gz share/metainfo/org.example.velkor.Velkor.metainfo.xml; do
  [[ -e "$prefix/$file" ]] || { echo "missing after install: $file"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/velkor.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.velkor.Velkor.metainfo.xml"
"$prefix/bin/velkor-convert" --version
if command -v man >/dev/null; then man -l "$prefix/share/man/man1/velkor-convert.1.gz" >/dev/null; fi
echo "install layout ok"
