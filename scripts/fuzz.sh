#!/usr/bin/env bash
# Bounded fuzz runs of the readers of outside input (the list file, the site's pages): builds
# them with clang, libFuzzer and the sanitizers in build-fuzz/ and fails when an input crashes
# a reader, hangs it or makes it exhaust memory. FUZZ_SECONDS sets each target's run time
# (default 45).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-45}"
targets=(list_file page_readers)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DSORVIKAN_FUZZ=ON \
  -DSORVIKAN_BUILD_TESTS=OFF -DSORVIKAN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzz}"

for target in "${targets[@]}"; do
  # The working corpus lives in the build folder so that what a run finds helps the next one
  # without touching the seeds in the tree.
  corpus="$build/corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  # The page readers also start from the saved pages their tests read.
  seeds=("$root/fuzz/corpus/$target"/*)
  [ "$target" = page_readers ] && seeds+=("$root/tests/data/pages"/*)
  for seed in "${seeds[@]}"; do
    [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
  done
  echo "Fuzzing ${target} for ${seconds}s"
  log="$build/fuzz-$target.log"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: the ${target} reader failed on an input (kept in $artifacts)" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
done
