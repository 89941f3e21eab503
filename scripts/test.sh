#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: format check, the tests, the tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer, and a short fuzz run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc)"

"$here/scripts/setup.sh" build -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=ON

echo "== format"
"$here/scripts/format.sh" --check

echo "== tests"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 2>&1 | tee build/ctest.log

echo "== tests under sanitizers"
"$here/scripts/setup.sh" build-asan -DHALFWAY_SANITIZE=ON -DHALFWAY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

if ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz"
  "$here/scripts/fuzz.sh" 30
fi

echo "== summary"
grep -E "tests passed|tests failed" build/ctest.log | tail -n 1
