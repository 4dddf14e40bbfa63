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
# A report fails the test, also from a program the test starts; the leaks inside system
# libraries are suppressed (tests/sanitizers/lsan.supp says why for each).
asan="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$root/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"
cd "$sanitize_build"
ASAN_OPTIONS="$asan" TZ=Asia/Tokyo ctest --output-on-failure --parallel "$(nproc)" \
  --timeout 600 -LE gui
# Chromium inside Qt WebEngine deletes some of its objects through a pointer to a smaller type;
# ASan's check for that is off for the window tests and the program they start, which load
# WebEngine. The engine's suites above keep it.
ASAN_OPTIONS="$asan:new_delete_type_mismatch=0" TZ=Asia/Tokyo ctest --output-on-failure \
  --parallel "$(nproc)" --timeout 600 -L gui
