#!/usr/bin/env bash
# Installs what the game needs from Debian's packages, puts the game font in place,
# then configures and builds into build/ (or the folder given as $1 with extra cmake flags).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

packages=(build-essential cmake pkg-config clang clang-format libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libunibreak-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-graph-dev fonts-noto-cjk librsvg2-bin
  xvfb xauth xdotool)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The game font: Noto Sans CJK (SIL Open Font License) from fonts-noto-cjk.
font_src=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
mkdir -p assets/fonts
if [ ! -f assets/fonts/game-font.ttc ] || ! cmp -s "$font_src" assets/fonts/game-font.ttc; then
  cp "$font_src" assets/fonts/game-font.ttc
fi

build_dir="${1:-build}"
shift || true
jobs="$(nproc)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALFWAY_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
