# Sourced by the scripts that need the stand-in site: starts it on a free loopback port with
# the demo account's password, and stops it (and removes $work) when the script exits.
# Needs: $site (the sorvikan-site program), $work (a private temporary folder), $password.
# Sets: $site_pid, $address (127.0.0.1:PORT), $config (the program's settings: the site's
# ConnectTo and a private key folder).
site_pid=""
stand_in_cleanup() {
  if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stand_in_cleanup EXIT

printf '[StandInUsers]\nsorvi_buyer1=%s\n' "$password" >"$work/site.ini"
"$site" --port 0 --config "$work/site.ini" >"$work/site.out" 2>&1 &
site_pid=$!
for _ in $(seq 1 100); do
  grep -q 'listening on' "$work/site.out" 2>/dev/null && break
  sleep 0.1
done
address="$(grep -o '127\.0\.0\.1:[0-9]*' "$work/site.out" | head -n 1)"
[ -n "$address" ] || { cat "$work/site.out" >&2; echo "the stand-in site did not start" >&2; exit 1; }

# The program reaches the site's own host names through ConnectTo.
config="$work/settings.ini"
printf '[Site]\nConnectTo=%s\n[Option]\nSecretKeyFolder=%s\n' "$address" "$work/keys" >"$config"
