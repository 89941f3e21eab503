#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: format check; the optimised build (g++
# -O3, with the benchmarks, the tools and the game as the library an activity loads) and its
# tests; clang-tidy; the Debian package, lintian on it, and the installed game; the tests
# under AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer built with clang++, in
# the build the fuzzers use; a short fuzz run. Every build treats warnings as errors. Two
# builds, one per compiler, serve everything: g++'s optimised one the tests, the tools and the
# package, clang's the sanitizers and the fuzzers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=packages.sh
source "$here/scripts/packages.sh"
jobs="$(nproc)"
# One compiler more than there are cores keeps them busy while another one links or waits.
export BUILD_JOBS=$((jobs + 1))
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The font and the shared test data must be there: a test that would skip without them fails.
export HALFWAY_REQUIRE_TESTDATA=1
# Leaks fail the sanitizer runs; the suppressions file says why each of its entries is there.
asan_options=detect_leaks=1
lsan_options="suppressions=$here/scripts/lsan.supp:print_suppressions=0"

# Twice as many tests as cores: the games in them spend much of their time waiting for their
# saves to reach the disk.
run_tests() {  # build dir, timeout
  ctest --test-dir "$1" --output-on-failure -j $((jobs * 2)) --timeout "$2" 2>&1 |
    tee "$1/ctest.log"
}
# Each stage's time and the processor time its commands took (what a machine of fewer cores
# would have to spend), for the summary.
times_file="$(mktemp)"
children_cpu() {  # sets cpu: seconds of processor time of the finished child processes so far
  times >"$times_file"  # in this shell: a subshell would count only its own children
  cpu="$(tail -n 1 "$times_file" | awk '{ s = 0; for (i = 1; i <= 2; ++i) {
    split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%d", s }')"
}
started="$(date +%s)"
stages=()
stage_start=0
stage_cpu=0
stage_name=""
stage() {
  local now cpu
  now="$(date +%s)"
  children_cpu
  [ -n "$stage_name" ] && stages+=("$(printf '%5ss wall %6ss cpu  %s' $((now - stage_start)) \
    $((cpu - stage_cpu)) "$stage_name")")
  stage_start="$now"
  stage_cpu="$cpu"
  stage_name="$*"
  [ -n "$stage_name" ] && echo "== $* ($(date +%H:%M:%S))"
  return 0
}

stage "set-up (the developer packages)"
install_packages "${developer_packages[@]}"
# The two builds take about 1.4 GB; a fuller disk fails them with the linker's words only.
free_mb=$(($(df -Pk "$here" | awk 'NR == 2 { print $4 }') / 1024))
echo "disk: ${free_mb} MB free for the builds"
[ "$free_mb" -ge 1600 ] || echo "disk: warning: the builds need about 1.4 GB; this may not be enough" >&2

stage "format, and the README's package lists"
"$here/scripts/format.sh" --check
for list in game_packages developer_packages; do
  declare -n names="$list"
  grep -qF "\`${names[*]}\`" README.md ||
    { echo "README.md does not list \`${names[*]}\` ($list in scripts/packages.sh)" >&2; exit 1; }
done

stage "build (g++ -O3, with the benchmarks, the tools and the game as a library)"
"$here/scripts/setup.sh" build-release -DCMAKE_BUILD_TYPE=Release -DHALFWAY_TESTS=ON \
  -DHALFWAY_BENCH=ON -DHALFWAY_TOOLS=ON -DHALFWAY_APP_LIBRARY=ON

stage "tests"
run_tests build-release 300

stage "clang-tidy"
# The game and its programs, with every header of ours they include. The test files are
# left out: their gtest macros expand into most of the analysis time of the whole set.
"$here/scripts/tidy.sh" build-release "$here/(src|tools|bench|fuzz)/"

stage "Debian package, lintian, and the installed game"
rm -f build-release/halfway_*.deb
(cd build-release && cpack -G DEB >/dev/null)
deb="$(ls "$here"/build-release/halfway_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libvorbisfile3 libunibreak1 \
  fonts-noto-cjk; do
  grep -q "\b$p\b" <<<"$depends" || { echo "package: $deb does not depend on $p" >&2; exit 1; }
done
# Debian's package checker: no error and no warning (information tags may stay).
lintian_ok=1
lintian --fail-on error,warning --pedantic --display-info "$deb" >build-release/lintian.log 2>&1 ||
  lintian_ok=0
grep -v "running with root privileges" build-release/lintian.log || true
[ "$lintian_ok" = 1 ] || { echo "package: lintian finds errors or warnings in $deb" >&2; exit 1; }
# Installed anywhere by hand, the game finds its data from its own folder.
prefix="$(mktemp -d /tmp/halfway-prefix-XXXXXX)"
cmake --install build-release --prefix "$prefix" >/dev/null
HOME="$prefix" XDG_DATA_HOME="$prefix/data" "$prefix/bin/halfway" --qa \
  --screenshot "$prefix/shot.png" --after 1 >/dev/null
[ -s "$prefix/shot.png" ] || { echo "package: the installed game wrote no screenshot" >&2; exit 1; }
rm -rf "$prefix"
# Installed by apt: the menu entry's command starts the game in a window, as a player (a
# user's PATH, which has /usr/games; a home of its own), and the manual page is there.
if dpkg-query -W -f='${Status}' halfway 2>/dev/null | grep -q "install ok installed"; then
  echo "package: halfway is installed on this machine already; the apt install is not tried"
else
  as_root apt-get install -y -qq "$deb" >/dev/null 2>&1
  trap 'as_root apt-get purge -y -qq halfway >/dev/null 2>&1' EXIT
  command="$(sed -n 's/^Exec=//p' /usr/share/applications/halfway.desktop | sed 's/ *%[a-zA-Z]//g')"
  player=()
  [ "$(id -u)" -eq 0 ] && player=(runuser -u nobody --)
  home="$(mktemp -d /tmp/halfway-home-XXXXXX)"
  chmod 777 "$home"
  "${player[@]}" env -u SDL_VIDEODRIVER HOME="$home" XDG_DATA_HOME="$home/data" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    xvfb-run -a -s "-screen 0 1280x720x24" \
    sh -c "$command --qa --screenshot $home/shot.png --after 1" >/dev/null
  [ -s "$home/shot.png" ] ||
    { echo "package: \"$command\" from the menu entry wrote no screenshot" >&2; exit 1; }
  rm -rf "$home"
  man -P cat 6 halfway 2>/dev/null | grep -q "simulate-android" ||
    { echo "package: man 6 halfway does not show the manual page" >&2; exit 1; }
  as_root apt-get purge -y -qq halfway >/dev/null 2>&1
  trap - EXIT
fi
echo "package: $deb"

# One build serves the sanitizers and the fuzzers: clang, AddressSanitizer +
# UndefinedBehaviorSanitizer + LeakSanitizer, every library instrumented for the fuzzers'
# coverage, the tests built there too. It stays optimised: unoptimised, it builds in half the
# time but its tests take longer than that saves.
stage "clang build and its tests under sanitizers"
"$here/scripts/fuzz.sh" 0 -DHALFWAY_TESTS=ON
ASAN_OPTIONS="$asan_options" LSAN_OPTIONS="$lsan_options" UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests build-fuzz 600

stage "fuzz"
"$here/scripts/fuzz.sh" 30 -DHALFWAY_TESTS=ON

stage ""
echo "== summary"
printf '%s\n' "${stages[@]}"
children_cpu
printf '%5ss wall %6ss cpu  the whole test command\n' $(($(date +%s) - started)) "$cpu"
rm -f "$times_file"
for d in build-release build-fuzz; do
  if [ -f "$d/ctest.log" ]; then
    echo "$d: $(grep -E "tests passed|tests failed" "$d/ctest.log" | tail -n 1)"
  fi
done
