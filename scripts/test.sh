#!/usr/bin/env bash
# The whole test suite from a fresh machine: install what is missing, build, run every test,
# then the bounded fuzz run of the list file reader.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
(cd "$build" && TZ=Asia/Tokyo ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh"
fi
