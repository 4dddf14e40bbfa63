#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the project's sources, reading the compile
# commands of an existing build (build/, or $SORVIKAN_BUILD_DIR; scripts/build.sh makes one).
# Arguments are path prefixes to narrow the run, e.g. `scripts/tidy.sh src/core/ src/net/`;
# without them every source of the project is checked, which takes a while. Lists each finding
# once and fails when there is one; TIDY_VERBOSE=1 prints the full report. For developers; CI
# does not run it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
if ! command -v run-clang-tidy-14 >/dev/null; then
  echo "tidy: run-clang-tidy-14 not found (apt-get install clang-tidy-14)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json; build first (scripts/build.sh)" >&2
  exit 2
fi
# The generated code page tables must exist before the sources that include them are read.
cmake --build "$build" --target cp932_tables >/dev/null

patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=(src/ sim/ tests/ bench/ fuzz/)
regex="^$root/($(IFS='|'; echo "${patterns[*]}"))"

# gcc evaluates the case-folding tables at compile time within its limits; clang needs a
# higher constexpr step budget for the same tables.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run-clang-tidy-14 -p "$build" -j "$(nproc)" -quiet -extra-arg=-fconstexpr-steps=100000000 \
  "$regex" >"$log" 2>&1 || true
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
if [ "${TIDY_VERBOSE:-}" = 1 ]; then
  cat "$log"
fi
# Each finding in a header is printed once per source that includes it; it is listed once.
findings="$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' "$log" | sort -u || true)"
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(wc -l <<<"$findings") finding(s) (TIDY_VERBOSE=1 shows each with its source line)" >&2
  exit 1
fi
echo "tidy: no findings"
