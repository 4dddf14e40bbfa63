#!/usr/bin/env bash
# The program's main job on this machine: the stand-in auction site runs on loopback with its
# demo catalogue; an auction list is made fresh from the site's pages, and reserved bids are
# placed by themselves seconds before their auctions end: by the desktop program when there is
# a display (it opens on the demo list), otherwise by the headless companion.
# Everything happens in a temporary folder (list, settings and the password key), so the
# user's own settings are never touched. Takes about a minute (the site's auctions end on
# whole minutes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
cli="$build/src/cli/sorvikan-cli"
site="$build/sim/sorvikan-site"

work="$(mktemp -d)"
password="demo-password-$RANDOM"
# shellcheck source=scripts/stand_in_site.sh
. "$root/scripts/stand_in_site.sh"
echo "stand-in site listening on $address" >&2
list="$work/demo.qvl"

run() {
  echo "\$ sorvikan-cli $*" >&2
  "$cli" --config "$config" "$@"
}

# A few auctions of the demo catalogue, as a user would pick them from the site (the stand-in's
# control interface lists them; the companion's own fetch reaches it like any site page).
ids="$("$cli" --config "$config" fetch "http://auctions.sorvikan.test/_control/auctions" --body \
  | grep -o '"id": *"s[0-9]*"' | head -n 8 | grep -o 's[0-9]*' | tr '\n' ' ')"
[ -n "$ids" ] || { echo "no auctions on the stand-in site" >&2; exit 1; }

printf '%s\n' "$password" | run new "$list" --user sorvi_buyer1 --password-stdin
# shellcheck disable=SC2086
run add "$list" $ids --fetch
run group "$list" add "カメラ"
run group "$list" limit "カメラ" 1
first="${ids%% *}"
run set-group "$list" "カメラ" "$first"
run comment "$list" "送料込みなら入札" "$first"
run refresh "$list"
run list "$list"

# Two auctions end on the next whole minute (the site writes end times in minutes); bids are
# reserved 5 seconds before the end. The stand-in's control interface moves their end times.
now=$(date +%s)
end=$(( (now + 20) / 60 * 60 + 60 ))
snipe=""
for id in $(echo "$ids" | cut -d' ' -f2-3); do
  "$cli" --config "$config" fetch "http://auctions.sorvikan.test/_control/auction" \
    --post "{\"id\":\"$id\",\"endTime\":$end}" >/dev/null
  snipe="$snipe $id"
done
# shellcheck disable=SC2086
run refresh "$list" $snipe >/dev/null
for id in $snipe; do
  run reserve "$list" "$id" --amount 95000 --seconds 5
done
gui="$build/src/app/sorvikan"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$gui" ] && [ -z "${SORVIKAN_DEMO_HEADLESS:-}" ]; then
  echo "opening the desktop program on the demo list; the reserved bids fire by themselves at" \
       "$(date -d "@$((end - 5))" +%H:%M:%S); close its window to end the demo" >&2
  # The list tab first, where the reservations and their results show.
  printf '[MainView]\nIxCurTab=0\n' >>"$config"
  "$gui" --config "$config" "$list"
  run list "$list"
  echo "demo: done" >&2
  exit 0
fi
echo "no display here (DISPLAY is not set): the headless companion keeps the list and snipes" >&2
echo "waiting for the reservations: the auctions end at $(date -d "@$end" +%H:%M:%S)" >&2
run run "$list" --until-done
run list "$list"
run show "$list" >"$work/show.json"
grep -q '"BidValue": 2' "$work/show.json"
grep -q '"ThumbnailBytes": [1-9]' "$work/show.json"
if grep -q "$password" "$list"; then
  echo "the password is in the list file in the clear" >&2
  exit 1
fi
echo "demo: done" >&2
