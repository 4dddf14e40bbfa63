#!/usr/bin/env bash
# Bounded fuzz run of the list file reader: builds it with clang, libFuzzer and the sanitizers in
# build-fuzz/ and fails when an input crashes it, hangs it or makes it exhaust memory.
# FUZZ_SECONDS sets the run time (default 60).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DSORVIKAN_FUZZ=ON \
  -DSORVIKAN_BUILD_TESTS=OFF -DSORVIKAN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target list_file_fuzz --parallel "$(nproc)"

# The working corpus lives in the build folder so that what a run finds helps the next one
# without touching the seeds in the tree.
corpus="$build/corpus/list_file"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
for seed in "$root"/fuzz/corpus/list_file/*; do
  [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
done

echo "Fuzzing the list file reader for ${seconds}s"
log="$build/fuzz.log"
if ! "$build/fuzz/list_file_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: the list file reader failed on an input (kept in $artifacts)" >&2
  exit 1
fi
grep -E '^Done [0-9]+ runs' "$log" || true
