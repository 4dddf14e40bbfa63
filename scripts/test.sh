#!/usr/bin/env bash
# The whole test suite from a fresh machine: install what is missing, check the formatting,
# build, run every test, with the bounded fuzz run of the readers of outside input; then build
# again with AddressSanitizer and UBSan in build-asan/ (or $SORVIKAN_SANITIZE_BUILD_DIR) and
# run every test there too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/format-check.sh"
"$root/scripts/build.sh"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
"$root/scripts/fuzz.sh"
(cd "$build" && TZ=Asia/Tokyo ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# The benchmarks measure speed, which the sanitizers change; they are left out of that build.
sanitize_build="${SORVIKAN_SANITIZE_BUILD_DIR:-$root/build-asan}"
SORVIKAN_BUILD_DIR="$sanitize_build" "$root/scripts/build.sh" -DSORVIKAN_SANITIZE=ON \
  -DSORVIKAN_BUILD_BENCH=OFF
echo "Running the tests under AddressSanitizer and UBSan"
(cd "$sanitize_build" && TZ=Asia/Tokyo ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
