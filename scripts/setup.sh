#!/usr/bin/env bash
# Installs what building and playing the game needs from Debian's packages (packages.sh),
# puts the game font in place, then configures and builds into build/ (or the folder given as
# $1, with extra cmake flags after it). BUILD_JOBS sets how many compilers run at once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

# shellcheck source=packages.sh
source "$here/scripts/packages.sh"
install_packages "${game_packages[@]}"

# The game font: Noto Sans CJK (SIL Open Font License) from fonts-noto-cjk.
font_src=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
mkdir -p assets/fonts
if [ ! -f assets/fonts/game-font.ttc ] || ! cmp -s "$font_src" assets/fonts/game-font.ttc; then
  cp "$font_src" assets/fonts/game-font.ttc
fi

build_dir="${1:-build}"
shift || true
jobs="${BUILD_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALFWAY_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
