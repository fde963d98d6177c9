#!/usr/bin/env bash
# Builds SDL 3 and sdl2-compat, SDL 2 as current Fedora and Arch install it, from the archives
# in tests/sdl3 into a cache folder, and prints the folder of their libraries. A program
# linked against Debian's SDL 2 runs on SDL 3 with LD_LIBRARY_PATH set to that folder.
# The cache is built once and reused while its stamp, written last, names these archives and
# options; an interrupted build leaves no stamp and is built again from nothing.
# Only the libraries are built: no tests or examples, no audio, camera or GPU, which the game
# never asks for. X11 and Wayland video stay on, with the renderers behind SDL's window surface.
# Usage: scripts/build-sdl2-compat.sh [CACHE]   (default build-sdl3; the sources are taken from
#        QUORVEL_SDL3_SOURCES, default tests/sdl3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cache=$(realpath -m "${1:-$top/build-sdl3}")
sources=${QUORVEL_SDL3_SOURCES:-$top/tests/sdl3}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
sdl3=SDL3-3.4.14
compat=sdl2-compat-2.32.70
say() { echo "build-sdl2-compat: $*" >&2; }

for archive in "$sdl3" "$compat"; do
  if [ ! -f "$sources/$archive.tar.xz" ]; then
    say "no $sources/$archive.tar.xz; nothing built"
    exit 1
  fi
done

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib -Wno-dev)
sdl3_options=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_GPU=OFF -DSDL_VULKAN=OFF
  -DSDL_RENDER_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_LIBURING=OFF -DSDL_X11=ON -DSDL_WAYLAND=ON
  -DSDL_WAYLAND_LIBDECOR=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON)
compat_options=(-DSDL2COMPAT_TESTS=OFF -DSDL2COMPAT_STATIC=OFF -DSDL2COMPAT_X11=ON)

# What the stamp must say: the archives by content and the options they were built with.
wanted_stamp() {
  (cd "$sources" && sha256sum "$sdl3.tar.xz" "$compat.tar.xz")
  echo "${common[*]}"
  echo "${sdl3_options[*]}"
  echo "${compat_options[*]}"
}

mkdir -p "$cache"
marker=$cache/.quorvel-sdl3-cache
if [ ! -f "$marker" ] && [ -n "$(ls -A "$cache")" ]; then
  say "$cache holds other files; give an empty or new folder"
  exit 2
fi
touch "$marker"
# One build at a time in a cache; a second run waits and then finds it complete.
exec {lock}>"$cache/.lock"
flock "$lock"

stamp=$cache/complete
wanted=$(wanted_stamp)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && [ -e "$cache/lib/libSDL3.so.0" ] &&
  [ -e "$cache/lib/libSDL2-2.0.so.0" ]; then
  echo "$cache/lib"
  exit 0
fi

find "$cache" -mindepth 1 -maxdepth 1 ! -name .quorvel-sdl3-cache ! -name .lock \
  -exec rm -rf -- {} +
work=$cache/work
log=$cache/build.log
mkdir -p "$work"
started=$SECONDS
step() {
  "$@" >>"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    say "failed: $*; the whole log is $log"
    exit 1
  }
}
say "building $sdl3 and $compat into $cache with $jobs jobs (log: $log)"
step tar -C "$work" -xJf "$sources/$sdl3.tar.xz"
# sdl2-compat's test folder (52 MB of test data) is never built.
step tar -C "$work" -xJf "$sources/$compat.tar.xz" --exclude "$compat/test/*"
step cmake -S "$work/$sdl3" -B "$work/sdl3-build" "${common[@]}" "${sdl3_options[@]}" \
  -DCMAKE_INSTALL_PREFIX="$cache"
step cmake --build "$work/sdl3-build" -j "$jobs"
step cmake --install "$work/sdl3-build"
step cmake -S "$work/$compat" -B "$work/compat-build" "${common[@]}" "${compat_options[@]}" \
  -DCMAKE_PREFIX_PATH="$cache" -DCMAKE_INSTALL_PREFIX="$cache"
step cmake --build "$work/compat-build" -j "$jobs"
step cmake --install "$work/compat-build"
rm -rf -- "$work"
echo "$wanted" >"$stamp.part"
mv "$stamp.part" "$stamp"
say "built in $((SECONDS - started)) s"
echo "$cache/lib"
