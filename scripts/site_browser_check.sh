#!/usr/bin/env bash
# An outside look at the stand-in site: headless Chromium loads an item page through the plain
# item host (and so through its redirection to a page server), decodes the EUC-JP page and dumps
# its DOM, which must hold what the program reads. Only loopback traffic: every host name is
# mapped to the site's loopback port. Usage: scripts/site_browser_check.sh [auction-id]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
site="$build/sim/sorvikan-site"
auction="${1:-s1000000001}"
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "site_browser_check: chromium is not installed (apt-get install -y chromium)" >&2
  exit 2
fi
[ -x "$site" ] || { echo "site_browser_check: build sorvikan-site first ($site)" >&2; exit 2; }

work="$(mktemp -d)"
site_pid=""
cleanup() {
  if [ -n "$site_pid" ]; then
    kill -TERM "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$site" --port 0 > "$work/site.out" &
site_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/site.out")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "site_browser_check: the site did not start" >&2; exit 1; }

timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
  --no-first-run --user-data-dir="$work/profile" \
  --host-resolver-rules="MAP * 127.0.0.1:$port" \
  --virtual-time-budget=5000 \
  --dump-dom "http://page.auctions.sorvikan.test/jp/auction/$auction" > "$work/dom.html" 2> "$work/browser.err" || {
  echo "site_browser_check: chromium failed" >&2
  tail -5 "$work/browser.err" >&2
  exit 1
}

failed=0
check() {
  if grep -qF -- "$1" "$work/dom.html"; then
    echo "ok   $2"
  else
    echo "FAIL $2 (missing: $1)"
    failed=1
  fi
}
check '出品者（<small>評価</small>）：' "seller marker (decoded from EUC-JP)"
check '現在の価格：' "current price"
check '終了日時：' "end time"
check 'BIDDER ACTION BOX' "bid form comment"
check 'name=".challenge"' "bid form challenge"
check '>ウォッチリストに追加<' "watch-list link"
check '出品者への質問(' "questions link before the pictures"
check "http://page1.auctions.sorvikan.test/jp/config/placebid" "form posts to the page server it was redirected to"
check "/i/${auction}_1_" "item picture"
echo "DOM: $(wc -c < "$work/dom.html") bytes from http://page.auctions.sorvikan.test/jp/auction/$auction"
exit "$failed"
