#!/usr/bin/env bash
# Fails, listing the files, when a C++ source differs from what clang-format 14 makes of it with
# the repository's .clang-format. Fix with: clang-format-14 -i FILE...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
formatter="${CLANG_FORMAT:-clang-format-14}"
command -v "$formatter" >/dev/null || {
  echo "format-check: $formatter not found (run scripts/deps.sh)" >&2
  exit 2
}

# tests/data holds saved pages and fixtures, not code of ours. A dry run reports every line that
# would change as "FILE:LINE:COL: error: ..."; only the file names are kept.
report="$(
  find src sim tests bench fuzz -path tests/data -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 -r -n 40 -P "$(nproc)" "$formatter" --style=file --dry-run --Werror 2>&1 || true
)"
unformatted="$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)"
if [ -n "$unformatted" ]; then
  echo "format-check: these files differ from $formatter with .clang-format:" >&2
  sed 's/^/  /' <<<"$unformatted" >&2
  exit 1
fi
# Anything else the formatter said (an unreadable file, a broken .clang-format) is a failure too.
if grep -q . <<<"$report"; then
  echo "$report" >&2
  exit 1
fi
echo "format-check: all C++ sources are formatted"
