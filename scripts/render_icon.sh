#!/usr/bin/env bash
# Renders the game's icon, assets/src/icon.svg, into the freedesktop icon sizes under
# assets/icons/hicolor, the tree that `cmake --install` copies to share/icons/hicolor. The
# results are committed; run this again after changing the source.
#
# Needs rsvg-convert (Debian: apt-get install librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/assets/src/icon.svg"
out="$root/assets/icons/hicolor"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render_icon: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi
for size in 16 24 32 48 64 128 256 512; do
    dir="$out/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png --output "$dir/.halfway.png.tmp" "$src"
    mv -f "$dir/.halfway.png.tmp" "$dir/halfway.png"
done
mkdir -p "$out/scalable/apps"
cp -f "$src" "$out/scalable/apps/halfway.svg"
echo "render_icon: $(find "$out" -type f | wc -l) files under assets/icons/hicolor"
