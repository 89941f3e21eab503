#!/usr/bin/env bash
# compare.sh BEFORE_BUILD AFTER_BUILD [OUT]: every measurement of tools/perf for two builds in
# one run, side by side: frame times of every screen beside the bare loop (1280 x 720 under
# Xvfb, SDL's software renderer; the after build also with every frame rasterised in full),
# CPU, input latency, start-up, peak memory headless and in a 2400 x 1080 window, and the
# Google Benchmark frame benchmarks. Figures go to OUT (default perf-results.txt).
set -uo pipefail
before="$1" after="$2" out="${3:-perf-results.txt}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
: > "$out"
say() { echo "$@" | tee -a "$out"; }
xvfb() { xvfb-run -a -s "-screen 0 ${1}x24" "${@:2}"; }

say "## frames, before"
xvfb 1280x720 "$before/screen_times" 2>/dev/null | grep -v CITY_READY | tee -a "$out"
say "## frames, after"
xvfb 1280x720 "$after/screen_times" 2>/dev/null | grep -v CITY_READY | tee -a "$out"
say "## frames, after, every frame rasterised in full (HALFWAY_FULL_FRAMES=1)"
HALFWAY_FULL_FRAMES=1 xvfb 1280x720 "$after/screen_times" 2>/dev/null | grep -v CITY_READY | tee -a "$out"
say "## cpu"
xvfb 1280x720 python3 "$here/measure_game.py" cpu "$before" "$after" 2>/dev/null | tee -a "$out"
say "## latency"
xvfb 1280x720 python3 "$here/measure_game.py" latency "$before" "$after" 2>/dev/null | tee -a "$out"
say "## start-up and memory, headless"
python3 "$here/measure_game.py" startup "$before" "$after" 2>/dev/null | tee -a "$out"
python3 "$here/measure_game.py" memory "$before" "$after" 2>/dev/null | tee -a "$out"
say "## memory, 2400 x 1080"
xvfb 2400x1080 python3 "$here/measure_game.py" bigmemory "$before" "$after" 2>/dev/null | tee -a "$out"
for b in "$before" "$after"; do
    say "## benchmarks, $b"
    xvfb 1280x720 "$b/bench_screens" --benchmark_format=console 2>/dev/null | grep -E "^BM_" |
        tee -a "$out"
done
