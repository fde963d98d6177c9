#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build and the tests need, only those missing.
# Usage: scripts/install-deps.sh [build|test|bench|fuzz|windows|web|deb|msi]...
set -euo pipefail

# The window's pixels go to the X server through its shared-memory extension (Xlib, Xext),
# zoomed there for a dense screen by its RENDER extension (Xrender), or to a Wayland
# compositor in wl_shm buffers (wayland-client), at fractional scales through the viewporter and
# fractional-scale protocols of wayland-protocols; --vsync on X11 asks the Present extension
# (xcb-present).
build=(cmake ninja-build g++ make pkg-config libsdl2-dev libcli11-dev libx11-dev libxext-dev
  libxrender-dev libwayland-dev wayland-protocols libxcb-present-dev)
# The tests run on Windows too, under Wine, with GoogleTest built from Debian's sources.
# The Wayland tests: a headless sway (with its own swaybar) read by grim, and the virtual
# keyboard and desktop panel of tools/, built on the Wayland client library and xkbcommon; a
# headless KWin in its own D-Bus session, drawn with Mesa's llvmpipe, and its fake input and
# screenshots through tools/ (Plasma's Wayland protocols, libdbus); a headless GNOME Shell in
# its own D-Bus session, driven through gdbus, its screenshots read with ImageMagick. openbox,
# a window manager that honours a dock's struts, for the work area on X11. The timed demo's
# plot drawn by librsvg (rsvg-convert), as GNOME's image viewers draw it.
test=(libgtest-dev libgmock-dev python3 xvfb xfonts-base xdotool imagemagick x11-utils googletest
  desktop-file-utils appstream x11-xserver-utils sway grim libwayland-dev libxkbcommon-dev
  kwin-wayland dbus-daemon libegl-mesa0 libgl1-mesa-dri plasma-wayland-protocols libdbus-1-dev
  gnome-shell libglib2.0-bin openbox librsvg2-bin)
# SDL 3 and sdl2-compat built from tests/sdl3 (scripts/build-sdl2-compat.sh), with their
# X11 and Wayland video, for the window tests on SDL 2 as Fedora and Arch install it.
sdl3=(xz-utils libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev
  libxss-dev libxtst-dev libwayland-dev wayland-protocols libxkbcommon-dev libegl-dev libgles-dev
  libdecor-0-dev)
# The tour natively on Wayland and through Xwayland, in one headless sway; the game's pace
# there, seen by tools/shown_frames (built on the Wayland client library and xkbcommon).
bench=(libbenchmark-dev python3 xvfb sway xwayland libxkbcommon-dev)
# libFuzzer and the sanitizers' runtimes; the tests run the replay reader's fuzz target briefly.
fuzz=(clang libclang-rt-dev)
# Cross-building for Windows, and Wine to run what it builds.
windows=(cmake ninja-build make libcli11-dev g++-mingw-w64-x86-64-posix wine64)
# Building for the browser with emscripten (its JS optimizer needs node-acorn), the tests under
# node with GoogleTest from Debian's sources, and the page in headless Chromium and Firefox ESR
# (driven by puppeteer-core, which the build installs with npm), its plot beside librsvg's
# (rsvg-convert).
web=(cmake ninja-build make emscripten node-acorn nodejs googletest python3 chromium firefox-esr
  npm librsvg2-bin)
# The Debian package: its dependencies computed by dpkg-shlibdeps, the result checked by lintian.
deb=(dpkg-dev lintian)
# The Windows installer, written by wixl from a WiX source; msitools unpacks it to check it.
msi=(wixl msitools)

wanted=()
for group in "${@:-build}"; do
  case "$group" in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${build[@]}" "${test[@]}" "${sdl3[@]}" "${fuzz[@]}" "${windows[@]}" "${msi[@]}"
      "${web[@]}") ;;
    bench) wanted+=("${build[@]}" "${bench[@]}") ;;
    fuzz) wanted+=("${build[@]}" "${fuzz[@]}") ;;
    windows) wanted+=("${windows[@]}") ;;
    web) wanted+=("${web[@]}") ;;
    deb) wanted+=("${build[@]}" "${deb[@]}") ;;
    msi) wanted+=("${windows[@]}" "${msi[@]}") ;;
    *) echo "install-deps: unknown group '$group' (build, test, bench, fuzz, windows, web, deb or msi)" >&2; exit 2 ;;
  esac
done

# A package counts as there when an installed one provides it (a nodejs from elsewhere that
# bundles npm): installing the named one would replace what is there.
provided=$(dpkg-query -W -f='${Provides}\n' 2>/dev/null | tr ',' '\n' | sed 's/ *(.*//; s/^ *//')
missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" &&
    ! grep -qx -- "$package" <<<"$provided"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "install-deps: please install: ${missing[*]}" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
