#!/usr/bin/env bash
# Renders the sound sources in assets/src/sounds (synthesis parameters, one JSON file per
# sound) into the OGG files the game loads from assets/sounds. The results are committed, as
# the art is: the game, its package and an Android build then need neither the generator
# nor an encoder, and OGG keeps the sounds at a fifth of their size as WAV; run this again
# after changing a source. The
# generator is built from tools/sound_gen (BUILD_DIR, default build/); the same sources
# give the same files.
#
# Needs oggenc (Debian: apt-get install vorbis-tools).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
src="$root/assets/src/sounds"
out="$root/assets/sounds"

if ! command -v oggenc >/dev/null 2>&1; then
    echo "render_sounds: oggenc not found (apt-get install vorbis-tools)" >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DHALFWAY_TESTS=OFF -DHALFWAY_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target sound_gen >/dev/null

wav="$(mktemp -d /tmp/halfway-sounds-XXXXXX)"
trap 'rm -rf "$wav"' EXIT
"$build/sound_gen" "$src" "$wav" "$@"
mkdir -p "$out"
for f in "$wav"/*.wav; do
    name="$(basename "$f" .wav)"
    # Quality 3 keeps the street's noise beds clean at a quarter of the size of quality 6;
    # the serial number is fixed so a second run writes the same bytes.
    oggenc --quiet --quality 3 --serial 1 --discard-comments -o "$out/.$name.ogg.tmp" "$f"
    mv -f "$out/.$name.ogg.tmp" "$out/$name.ogg"
done
echo "render_sounds: $(ls "$out"/*.ogg | wc -l) files, $(du -sh "$out" | cut -f1) in assets/sounds"
