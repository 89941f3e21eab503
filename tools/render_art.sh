#!/usr/bin/env bash
# Renders the hand-drawn SVG sources in assets/src into the textures the game loads from
# assets/art, and the icon into the freedesktop sizes under assets/icons/hicolor (the tree
# that `cmake --install` copies to share/icons/hicolor). The results are committed, so the game itself needs no art tool; run this
# again after changing a source. Same sources give the same files, so running it twice
# changes nothing.
#
# Needs rsvg-convert (Debian: apt-get install librsvg2-bin).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/assets/src"
out="$root/assets/art"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render_art: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi
mkdir -p "$out"

# render NAME WIDTH HEIGHT: assets/src/NAME.svg -> assets/art/NAME.png at that pixel size.
# Sheets are drawn as one SVG each, their cells laid out on a grid, so a sheet's cell is
# exactly a quarter (or a sixteenth) of the picture at any size.
render() {
    local name="$1" width="$2" height="$3"
    local tmp="$out/.$name.png.tmp"
    rsvg-convert --width "$width" --height "$height" --format png \
        --output "$tmp" "$src/$name.svg"
    mv -f "$tmp" "$out/$name.png"
    echo "render_art: $name.png ${width}x${height}"
}

render buildings 1024 1024          # 2 x 2 cells of 512
render street-props 768 768         # 2 x 2 cells of 384
render district-props 1024 1024     # 2 x 2 cells of 512
render sponsor-board 480 384
render man-walk 512 512             # 4 x 4 frames of 128
render passerby-walk 512 512        # 4 x 4 frames of 128
render transition-props 1024 1024   # 2 x 2 cells of 512
render extras 1024 1024             # 2 x 2 cells of 512

# The taxi stays a vector picture: the game rasterises it itself at the size it draws.
cp -f "$src/taxi.svg" "$out/taxi.svg"
echo "render_art: taxi.svg"

# The icon at every size a desktop asks for, and as it is for the scalable slot.
icons="$root/assets/icons/hicolor"
for size in 16 24 32 48 64 128 256 512; do
    dir="$icons/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png --output "$dir/.halfway.png.tmp" \
        "$src/icon.svg"
    mv -f "$dir/.halfway.png.tmp" "$dir/halfway.png"
done
mkdir -p "$icons/scalable/apps"
cp -f "$src/icon.svg" "$icons/scalable/apps/halfway.svg"
echo "render_art: $(find "$icons" -type f | wc -l) files under assets/icons/hicolor"
