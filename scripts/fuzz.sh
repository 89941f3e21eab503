#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for the given seconds
# (default 30; 0 builds only) on a seed corpus of real saves and the JSON parsing suite.
# Further arguments go to cmake (test.sh builds the tests and benchmarks there as well).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-30}"
shift || true
CC=clang CXX=clang++ "$here/scripts/setup.sh" build-fuzz -DHALFWAY_FUZZ=ON -DHALFWAY_TESTS=OFF \
  -DHALFWAY_BENCH=OFF -DHALFWAY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "$@"
[ "$seconds" = 0 ] && exit 0

corpus="$here/build-fuzz/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp fuzz/seeds/* "$corpus/" 2>/dev/null || true
suite="$here/../shared/testdata/json-test-suite"
[ -d "$suite" ] && find "$suite" -name '*.json' -exec cp {} "$corpus/" \;

for target in build-fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  echo "fuzz: $(basename "$target") for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -max_len=65536 \
    -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
done
