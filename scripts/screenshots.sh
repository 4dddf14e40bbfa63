#!/usr/bin/env bash
# Renders the desktop program's screen to PNG files under Xvfb, with a list the companion
# fetched from the stand-in site on loopback: one picture per list layout and screen size.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots)
# SORVIKAN_SCREENS: the screen sizes (default "1366x768 1024x768").
# Needs xvfb and fonts-noto-cjk. The user's own settings are never touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
out="${1:-$build/screenshots}"
cli="$build/src/cli/sorvikan-cli"
site="$build/sim/sorvikan-site"
gui="$build/src/app/sorvikan"
for tool in "$cli" "$site" "$gui"; do
  [ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt: xvfb)" >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d)"
password="shot-password-$RANDOM"
# shellcheck source=scripts/stand_in_site.sh
. "$root/scripts/stand_in_site.sh"
echo "stand-in site listening on $address" >&2
list="$work/shots.qvl"
ids="$("$cli" --config "$config" fetch "http://auctions.sorvikan.test/_control/auctions" --body \
  | grep -o '"id": *"s[0-9]*"' | head -n 12 | grep -o 's[0-9]*' | tr '\n' ' ')"
[ -n "$ids" ] || { echo "no auctions on the stand-in site" >&2; exit 1; }
printf '%s\n' "$password" | "$cli" --config "$config" new "$list" --user sorvi_buyer1 --password-stdin
# shellcheck disable=SC2086
"$cli" --config "$config" add "$list" $ids --fetch >/dev/null
first="${ids%% *}"
"$cli" --config "$config" comment "$list" "送料込みなら入札" "$first" >/dev/null
"$cli" --config "$config" reserve "$list" "$first" --amount 95000 --seconds 5 >/dev/null || true

# The site stops answering before the window opens, so the pictures show the list as stored.
kill "$site_pid" 2>/dev/null || true
wait "$site_pid" 2>/dev/null || true
site_pid=""

screens="${SORVIKAN_SCREENS:-1366x768 1024x768}"
for screen in $screens; do
  for layout in 0 1 2 3; do
    shot_config="$work/view$layout.ini"
    cp "$config" "$shot_config"
    printf '[MainView]\nViewLinesPerAuction=%s\nIxCurTab=0\n' "$layout" >>"$shot_config"
    shot="$out/main_window_layout${layout}_$screen.png"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${screen}x24" \
      "$gui" --config "$shot_config" --screenshot "$shot" "$list"
    echo "$shot"
  done
  # The detail tab with the first auction's stored page.
  shot_config="$work/detail.ini"
  cp "$config" "$shot_config"
  printf '[MainView]\nIxCurTab=1\n' >>"$shot_config"
  shot="$out/main_window_detail_$screen.png"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${screen}x24" \
    "$gui" --config "$shot_config" --screenshot "$shot" "$list"
  echo "$shot"
done
