#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the desktop finds the program, its
# icon and the list file type there.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
DESTDIR="" cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/sorvikan bin/sorvikan-cli share/applications/sorvikan.desktop \
         share/mime/packages/sorvikan-list.xml share/icons/hicolor/scalable/apps/sorvikan.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
grep -q '^Exec=sorvikan %f$' "$prefix/share/applications/sorvikan.desktop"
grep -q '^MimeType=application/x-sorvikan-list;$' "$prefix/share/applications/sorvikan.desktop"
grep -q 'glob pattern="\*.qvl"' "$prefix/share/mime/packages/sorvikan-list.xml"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/sorvikan.desktop"
fi
echo "install layout ok"
