#!/usr/bin/env bash
# The program's main job on this machine: the stand-in auction site runs on loopback with its
# demo catalogue, and the headless companion keeps an auction list fresh from the site's pages.
# Everything happens in a temporary folder (list, settings and the password key), so the
# user's own settings are never touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
cli="$build/src/cli/sorvikan-cli"
site="$build/sim/sorvikan-site"

work="$(mktemp -d)"
site_pid=""
cleanup() {
  if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The stand-in site on a free loopback port.
"$site" --port 0 >"$work/site.out" 2>&1 &
site_pid=$!
for _ in $(seq 1 100); do
  grep -q 'listening on' "$work/site.out" 2>/dev/null && break
  sleep 0.1
done
address="$(grep -o '127\.0\.0\.1:[0-9]*' "$work/site.out" | head -n 1)"
[ -n "$address" ] || { cat "$work/site.out" >&2; echo "the stand-in site did not start" >&2; exit 1; }
echo "stand-in site listening on $address" >&2

# The program reaches the site's own host names through ConnectTo.
config="$work/settings.ini"
printf '[Site]\nConnectTo=%s\n[Option]\nSecretKeyFolder=%s\n' "$address" "$work/keys" >"$config"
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

printf 'demo-password\n' | run new "$list" --user sorvi_buyer1 --password-stdin
# shellcheck disable=SC2086
run add "$list" $ids --fetch
run group "$list" add "カメラ"
run group "$list" limit "カメラ" 1
first="${ids%% *}"
run set-group "$list" "カメラ" "$first"
run comment "$list" "送料込みなら入札" "$first"
run refresh "$list"
run list "$list"
run show "$list" >"$work/show.json"
grep -q '"ThumbnailBytes": [1-9]' "$work/show.json"
if grep -q 'demo-password' "$list"; then
  echo "the password is in the list file in the clear" >&2
  exit 1
fi
echo "demo: done" >&2
