#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: format check; the tests in the usual
# build; a Release build and its tests; the tests under AddressSanitizer +
# UndefinedBehaviorSanitizer with g++ and again with clang++; the Debian package and the
# installed game; a short fuzz run. Every build treats warnings as errors.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc)"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run_tests() {  # build dir, timeout
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout "$2" 2>&1 | tee "$1/ctest.log"
}
stage() { echo "== $* ($(date +%H:%M:%S))"; }

stage "build (g++, RelWithDebInfo)"
# With the game as the library an activity loads, and the launcher that tests it.
"$here/scripts/setup.sh" build -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=ON -DHALFWAY_APP_LIBRARY=ON

stage "format"
"$here/scripts/format.sh" --check

stage "tests"
run_tests build 300

stage "Debian package and the installed game"
(cd build && cpack -G DEB >/dev/null)
deb="$(ls build/halfway_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libunibreak1 \
  fonts-noto-cjk; do
  grep -q "\b$p\b" <<<"$depends" || { echo "package: $deb does not depend on $p" >&2; exit 1; }
done
prefix="$(mktemp -d /tmp/halfway-prefix-XXXXXX)"
cmake --install build --prefix "$prefix" >/dev/null
HOME="$prefix" XDG_DATA_HOME="$prefix/data" "$prefix/bin/halfway" --qa \
  --screenshot "$prefix/shot.png" --after 1 >/dev/null
[ -s "$prefix/shot.png" ] || { echo "package: the installed game wrote no screenshot" >&2; exit 1; }
rm -rf "$prefix"
echo "package: $deb"

stage "Release build (g++ -O3) and its tests"
"$here/scripts/setup.sh" build-release -DCMAKE_BUILD_TYPE=Release -DHALFWAY_TESTS=ON \
  -DHALFWAY_BENCH=ON
run_tests build-release 300

stage "tests under sanitizers (g++)"
"$here/scripts/setup.sh" build-asan -DHALFWAY_SANITIZE=ON -DHALFWAY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan 600

if ls fuzz/*.cpp >/dev/null 2>&1; then
  # The fuzz build is the clang build: the tests and benchmarks are built there too.
  stage "clang build and its tests under sanitizers"
  "$here/scripts/fuzz.sh" 0 -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=ON
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-fuzz 600

  stage "fuzz"
  "$here/scripts/fuzz.sh" 30 -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=ON
fi

stage "summary"
for d in build build-release build-asan build-fuzz; do
  if [ -f "$d/ctest.log" ]; then
    echo "$d: $(grep -E "tests passed|tests failed" "$d/ctest.log" | tail -n 1)"
  fi
done
