#!/usr/bin/env bash
# The whole test suite from a fresh machine: install what is missing, build, run every test,
# with the bounded fuzz run of the list file reader.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
"$root/scripts/fuzz.sh"
(cd "$build" && TZ=Asia/Tokyo ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
