# The Debian packages the scripts install, sourced by setup.sh and test.sh. The README lists
# the same two lists, word for word (the test command checks that).

# What building and playing the game needs: play.sh and setup.sh install these.
game_packages=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libvorbis-dev libunibreak-dev nlohmann-json3-dev fonts-noto-cjk python3-fonttools)

# What the test command and the developer tools add: the second compiler and its sanitizer
# runtime, the format and lint tools, the test and benchmark libraries, the art renderer, a
# virtual display to play in, and the package checker with the manual reader.
developer_packages=(clang clang-format clang-tidy libclang-rt-14-dev libgtest-dev libgmock-dev
  libbenchmark-dev libboost-graph-dev librsvg2-bin xvfb xauth xdotool lintian man-db)

# Runs a command as root, through sudo when we are not.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the given packages that are missing.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
