#!/usr/bin/env bash
# Builds the game, its tests and the soak for a phone's CPU with Debian's cross compilers,
# runs the whole test suite under qemu-user, and checks that a seeded soak there leaves the
# same save as the same soak on this machine.
#
#   scripts/cross-test.sh arm64|armhf
#
# The foreign libraries are unpacked into a sysroot of the build's own
# (build-cross-ARCH/sysroot), never installed: Debian's libunibreak is not multi-arch safe,
# and its foreign package would replace this machine's own library. The script adds the
# foreign architecture to dpkg so that apt can download its packages; that installs nothing.
# A tool, run by hand: it takes far longer than CI may.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

arch="${1:-}"
case "$arch" in
  arm64) triple=aarch64-linux-gnu processor=aarch64 qemu=qemu-aarch64-static ;;
  armhf) triple=arm-linux-gnueabihf processor=arm qemu=qemu-arm-static ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
out="$here/build-cross-$arch"
sysroot="$out/sysroot"
native="$here/build-cross-native"
jobs="$(nproc)"
soak_days=3 soak_seed=7
started=$SECONDS
stage() { echo "== $* ($(date +%H:%M:%S))"; }
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"; }

stage "this machine's build, for the soak to compare with"
"$here/scripts/setup.sh" "$native" -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=OFF

stage "cross compiler and qemu for $arch"
host_packages=("g++-$triple" qemu-user-static)
missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  updated=no
fi
if [ ${#missing[@]} -gt 0 ] || [ "${updated:-}" = no ]; then
  apt_get update -qq
  [ ${#missing[@]} -gt 0 ] && apt_get install -y -qq "${missing[@]}" >/dev/null
fi

# What the build links and includes, for the target. Their dependencies follow; tools
# (interpreters, code generators) and the C and C++ libraries' own development files, which
# the cross compiler brings, are left out.
roots=(libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libvorbis-dev libunibreak-dev libgtest-dev libgmock-dev)
arch_all=(nlohmann-json3-dev)
leave_out='^(libc6-dev|libc-dev-bin|linux-libc-dev|libcrypt-dev|libnsl-dev|libtirpc-dev|rpcsvc-proto|libstdc\+\+-[0-9]+-dev|libgcc-[0-9]+-dev|libllvm[0-9]+|libgl1-mesa-dri|libz3-.*|python3.*|libpython3.*|perl.*|libperl.*|dpkg|sed|tar|sysvinit-utils|pkgconf.*|pkg-config|icu-devtools|install-info|.*-bin):'

# The packages that the roots depend on, recursively (Depends and Pre-Depends, the first of
# alternatives, the first provider of a virtual package), for $arch only.
closure() {
  local -A seen=()
  local frontier=("$@") next name
  for name in "$@"; do seen[$name]=1; done
  while [ ${#frontier[@]} -gt 0 ]; do
    next=()
    while read -r name; do
      [[ "$name" == *":$arch" ]] || continue
      [[ "$name" =~ $leave_out ]] && continue
      [ -n "${seen[$name]:-}" ] && continue
      seen[$name]=1
      next+=("$name")
    done < <(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "${frontier[@]}" | awk '
        /^[^ ]/ { provider = 0; next }
        /^ [ |](Pre)?Depends: / {
          alt = ($0 ~ /^ \|/)
          if (skipping) { skipping = alt; provider = 0; next }
          skipping = alt
          if ($2 ~ /^</) { provider = 1; next }
          provider = 0; print $2; next
        }
        /^    / { if (provider) { print $1; provider = 0 } next }
        { provider = 0 }')
    frontier=("${next[@]}")
  done
  printf '%s\n' "${!seen[@]}" | sort
}

stage "sysroot for $arch"
mkdir -p "$out/debs"
mapfile -t wanted < <(closure "${roots[@]/%/:$arch}")
wanted+=("${arch_all[@]}")
stamp="$sysroot/.packages"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(printf '%s\n' "${wanted[@]}")" ]; then
  echo "sysroot: ${#wanted[@]} packages"
  (cd "$out/debs" && rm -f ./*.deb && apt-get download -qq "${wanted[@]}" 2>&1 |
    grep -v 'unsandboxed as root' || true)
  [ "$(ls "$out/debs"/*.deb | wc -l)" -eq ${#wanted[@]} ] ||
    { echo "sysroot: not every package was downloaded" >&2; exit 1; }
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$out/debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Links that name absolute paths would leave the sysroot for this machine's own files.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
  done
  printf '%s\n' "${wanted[@]}" >"$stamp"
fi

stage "cross build for $arch"
libdirs="$sysroot/lib/$triple:$sysroot/usr/lib/$triple"
cat >"$out/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_LIBRARY_ARCHITECTURE $triple)
set(CMAKE_C_COMPILER $triple-gcc)
set(CMAKE_CXX_COMPILER $triple-g++)
# Only notes that GCC 7.1 changed how some arguments are passed on ARM: nothing to act on.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(CMAKE_SYSROOT "$sysroot")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries' own dependencies are found in the sysroot when linking.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,$libdirs")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,$libdirs")
# Test programs, and the listing of their tests, run under qemu with the sysroot's loader.
set(CMAKE_CROSSCOMPILING_EMULATOR $qemu;-L;$sysroot)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "$sysroot")
set(ENV{PKG_CONFIG_LIBDIR} "$sysroot/usr/lib/$triple/pkgconfig:$sysroot/usr/lib/pkgconfig:$sysroot/usr/share/pkgconfig")
EOF
cmake -S . -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$out/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALFWAY_WERROR=ON -DHALFWAY_TESTS=ON -DHALFWAY_BENCH=OFF \
  -DHALFWAY_APP_LIBRARY=ON >/dev/null
cmake --build "$out/build" -j "$jobs"

stage "tests for $arch under qemu"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
tests_ok=yes
ctest --test-dir "$out/build" --output-on-failure -j "$jobs" --timeout 1800 2>&1 |
  tee "$out/ctest.log" || tests_ok=no
grep -q "tests passed, 0 tests failed" "$out/ctest.log" || tests_ok=no

stage "the same soak here and on $arch ($soak_days days, seed $soak_seed)"
"$native/soak" "$soak_days" "$soak_seed" --save "$out/soak-native.json" | tail -n 1
"$qemu" -L "$sysroot" "$out/build/soak" "$soak_days" "$soak_seed" --save "$out/soak-$arch.json" |
  tail -n 1
same_ok=yes
"$native/soak" --compare "$out/soak-native.json" "$out/soak-$arch.json" || same_ok=no

stage "summary for $arch"
echo "run time $((SECONDS - started)) s"
echo "ctest: $(grep -E "tests passed|tests failed" "$out/ctest.log" | tail -n 1)"
echo "soak: $("$native/soak" --compare "$out/soak-native.json" "$out/soak-$arch.json" || true)"
[ "$tests_ok" = yes ] && [ "$same_ok" = yes ]
