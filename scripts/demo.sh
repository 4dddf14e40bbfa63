#!/usr/bin/env bash
# The program's main job on this machine: the headless companion creates an auction list,
# fills and edits it, and shows it. Everything happens in a temporary folder (list, settings
# and the password key), so the user's own settings are never touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cli="${SORVIKAN_BUILD_DIR:-$root/build}/src/cli/sorvikan-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
config="$work/settings.ini"
printf '[Option]\nSecretKeyFolder=%s\n' "$work/keys" >"$config"
list="$work/demo.qvl"

run() {
  echo "\$ sorvikan-cli $*" >&2
  "$cli" --config "$config" "$@"
}

# The password goes in through standard input, never on the command line.
printf 'demo-password\n' | run new "$list" --user demo_buyer --password-stdin
run add "$list" x1001 x1002 x1003 x1004
run group "$list" add "カメラ"
run group "$list" limit "カメラ" 1 --count-leading
run set-group "$list" "カメラ" x1002 x1003
run label "$list" 2 x1002
run comment "$list" "送料込みなら入札" x1002 --break
run reserve "$list" x1002 --amount 12,000 --seconds 90
run reserve "$list" x1003 --amount 8000
run cancel "$list" x1003
run show "$list" | tee "$work/show.json"

# The demo fails loudly if the list does not say what the commands did.
grep -q '"BidPrice": 12000' "$work/show.json"
grep -q '"GroupName": "カメラ"' "$work/show.json"
grep -q '"HasPassword": true' "$work/show.json"
if grep -q 'demo-password' "$list"; then
  echo "the password is in the list file in the clear" >&2
  exit 1
fi
echo "demo: done" >&2
