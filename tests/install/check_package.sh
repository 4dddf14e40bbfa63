#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch root with dpkg -x
# and checks that every file is in place, the control fields name what the program needs, and
# the unpacked companion runs.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/out/sorvikan_*.deb)
[ -f "${debs[0]}" ] || { echo "no package made" >&2; cat "$scratch/cpack.log" >&2; exit 1; }
deb="${debs[0]}"

fail() { echo "$*" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = sorvikan ] || fail "package name is not sorvikan"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in qt6-translations-l10n libqt6widgets6 libcurl4; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done

dpkg -x "$deb" "$scratch/root"
root="$scratch/root"
for f in usr/bin/sorvikan usr/bin/sorvikan-cli \
         usr/share/applications/sorvikan.desktop \
         usr/share/mime/packages/sorvikan-list.xml \
         usr/share/icons/hicolor/scalable/apps/sorvikan.svg \
         usr/share/bash-completion/completions/sorvikan-cli \
         usr/share/doc/sorvikan/examples/sorvikan-run.service; do
  [ -e "$root/$f" ] || fail "missing from the package: $f"
done
[ -x "$root/usr/bin/sorvikan" ] && [ -x "$root/usr/bin/sorvikan-cli" ] || fail "programs not executable"
if command -v help2man >/dev/null; then
  [ -s "$root/usr/share/man/man1/sorvikan-cli.1" ] || fail "missing from the package: the man page"
  grep -q '^\.SH SYNOPSIS' "$root/usr/share/man/man1/sorvikan-cli.1" || fail "man page has no synopsis"
fi
# Nothing outside /usr, nothing of the build folder.
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/\|^\./$\|^\./usr$' | grep -q .; then
  fail "files outside /usr: $(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr')"
fi
grep -q '^Exec=sorvikan %f$' "$root/usr/share/applications/sorvikan.desktop" || fail "desktop entry Exec"
grep -q '^ExecStart=/usr/bin/sorvikan-cli run ' "$root/usr/share/doc/sorvikan/examples/sorvikan-run.service" ||
  fail "the unit does not run sorvikan-cli run"
bash -n "$root/usr/share/bash-completion/completions/sorvikan-cli" || fail "completion script syntax"
help="$("$root/usr/bin/sorvikan-cli" --help)" || fail "the unpacked companion does not run"
grep -q '^Usage: sorvikan-cli' <<<"$help" || fail "the unpacked companion does not run"
echo "package layout ok: $(basename "$deb")"
