#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz, every library they link
# instrumented for coverage, and runs each for the given seconds (default 30; 0 builds only),
# with the dictionary of the save's keys, on its corpus (fuzz/corpus/<target>), its seeds and
# the JSON parsing suite.
#   scripts/fuzz.sh [SECONDS] [-DCMAKE_OPTION...] [libFuzzer options...]
#   e.g. scripts/fuzz.sh 600 -jobs=8 -workers=8
# Options beginning with -D go to cmake (test.sh builds the tests there too).
# With MERGE=1 the grown corpus is minimised (-merge=1, by edges) back into fuzz/corpus/<target>.
# TARGETS="fuzz_records" runs only those.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-30}"
shift || true
cmake_args=()
fuzz_args=()
for a in "$@"; do
  case "$a" in
    -D*) cmake_args+=("$a") ;;
    *) fuzz_args+=("$a") ;;
  esac
done
set -- "${fuzz_args[@]}"
# A leak found while loading an input fails the run as a crash would.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
build="$here/build-fuzz"
targets="${TARGETS:-fuzz_save_load fuzz_records}"

CC=clang CXX=clang++ "$here/scripts/setup.sh" build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALFWAY_FUZZ=ON -DHALFWAY_SANITIZE=ON -DHALFWAY_TESTS=OFF -DHALFWAY_BENCH=OFF -DHALFWAY_TOOLS=OFF \
  "${cmake_args[@]}"
[ "$seconds" = 0 ] && exit 0

suite="$here/../shared/testdata/json-test-suite"
if [ ! -d "$suite" ] && [ "${HALFWAY_REQUIRE_TESTDATA:-0}" = 1 ]; then
  echo "fuzz: no test data at $suite" >&2
  exit 1
fi
for target in $targets; do
  case "$target" in
    fuzz_save_load) seeds=(fuzz/seeds/*.json) ;;
    fuzz_records) seeds=(fuzz/seeds/records/*) ;;
    *) seeds=() ;;
  esac
  work="$build/corpus/$target"
  rm -rf "$work"
  mkdir -p "$work" "fuzz/corpus/$target"
  cp "${seeds[@]}" "$work/"
  cp fuzz/corpus/"$target"/* "$work/" 2>/dev/null || true
  # The parsing suite is read from where it lives and never lands in the corpus.
  extra=()
  [ "$target" = fuzz_save_load ] && [ -d "$suite" ] && extra=("$suite")
  logs="$build/logs/$target"
  rm -rf "$logs"
  mkdir -p "$logs"
  echo "fuzz: $target for ${seconds}s $*"
  (cd "$logs" && "$build/$target" -max_total_time="$seconds" \
    -max_len=65536 -dict="$here/fuzz/save.dict" -print_final_stats=1 "$@" "$work" \
    "${extra[@]}" 2>&1 | grep -E "^#[0-9]+|^stat::|^Done|ERROR|SUMMARY|crash-|Test unit" | tail -n 12)
  # With -jobs the workers write their own logs.
  for log in "$logs"/fuzz-*.log; do
    [ -f "$log" ] && grep -E "^#[0-9]+ +DONE|^Done|ERROR|SUMMARY" "$log" | tail -n 2
  done
  if [ "${MERGE:-0}" = 1 ]; then
    merged="$build/merged/$target"
    rm -rf "$merged"
    mkdir -p "$merged"
    # Edges only (no hit counts, no value profile): the kept corpus stays small.
    "$build/$target" -merge=1 -use_counters=0 -use_value_profile=0 \
      -max_len=65536 "$merged" "$work" 2>&1 |
      grep -E "MERGE-OUTER: [0-9]+ new files" || true
    rm -rf "fuzz/corpus/$target"
    mkdir -p "fuzz/corpus/$target"
    cp "$merged"/* "fuzz/corpus/$target/"
    echo "fuzz: $target corpus of $(ls "fuzz/corpus/$target" | wc -l) files," \
      "$(du -sh "fuzz/corpus/$target" | cut -f1)"
  fi
done
