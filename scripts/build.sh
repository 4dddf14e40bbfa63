#!/usr/bin/env bash
# Configures and builds into build/ (or $SORVIKAN_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DSORVIKAN_WERROR="$werror" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
