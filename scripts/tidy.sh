#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) over the game's own files in a build's compile
# commands, with the headers they include; any finding fails.
#   scripts/tidy.sh [BUILD_DIR] [FILE_REGEX]     e.g. scripts/tidy.sh build 'src/ui/'
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
files="${2:-$here/(src|tools|bench|fuzz|tests)/}"
[ -f "$build/compile_commands.json" ] ||
  { echo "tidy: no compile commands in $build (configure it first)" >&2; exit 1; }
# The g++ build's flags include a few that clang does not know.
log="$build/tidy.log"
if ! run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "$files" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
  echo "tidy: findings above (the whole output is in $log)" >&2
  exit 1
fi
echo "tidy: no findings in $(grep -c '^clang-tidy-14 ' "$log") files"
