#!/usr/bin/env bash
# The program's main job on this machine: the headless companion creates an auction list,
# fills and edits it, and shows it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cli="${SORVIKAN_BUILD_DIR:-$root/build}/src/cli/sorvikan-cli"
"$cli" --help
