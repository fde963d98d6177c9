#!/usr/bin/env bash
# The whole test suite: the release build with every test, then its window tests on
# sdl2-compat and SDL 3, then the unit and replay tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (no window, so no SDL there), then every test built for Windows
# and run under Wine, then the tests built for WebAssembly, run under node, and the web page
# in headless Chromium.
# Usage: scripts/run-tests.sh [BUILD]  (build folders BUILD, BUILD-sdl3, BUILD-asan, BUILD-windows
# and BUILD-wasm, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=${1:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON -DQUORVEL_BACKEND=sdl
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE sdl2compat

# The same game on SDL 2 as current Fedora and Arch install it, sdl2-compat on SDL 3: both
# built once from tests/sdl3 into $build-sdl3 and kept there, then the window tests again
# with the game on them.
compat_libraries=$(scripts/build-sdl2-compat.sh "$build-sdl3")
cmake -S . -B "$build" -DQUORVEL_SDL2_COMPAT_LIBRARY_PATH="$compat_libraries"
ctest --test-dir "$build" --output-on-failure -L sdl2compat

# A sanitizer report fails the test that made it (no recovery), with the report and its
# stack in the test's output.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cmake -S . -B "$build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_BACKEND=headless -DQUORVEL_TESTS=ON
cmake --build "$build-asan" -j "$jobs"
ctest --test-dir "$build-asan" --output-on-failure -j "$jobs" -L 'unit|replay'

# Built for Windows with mingw-w64 and run under Wine: the unit tests, the GDI comparison, the
# replays, whose traces and shots must be those the Linux build gives, byte for byte, the
# window and the installer.
# The tests' Wine prefix lives in the build folder. One Wine server and Wine's services stay
# up through all of its tests, started here with none of ctest's output attached. Otherwise
# every test that finds no server starts one and the services with it, which costs about a
# second, holds that test's output open until they quit, and has them come and go all through
# the run: the unit and replay tests took 41 s so, 19 s with one server. The server is ended
# and waited for however the tests end, so nothing is left running. The Wine tests that open
# windows make prefixes of their own.
cmake -S . -B "$build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQUORVEL_BACKEND=win32
cmake --build "$build-windows" -j "$jobs"
wine_prefix="$(realpath "$build-windows")/wine"
wine_server() { WINEPREFIX="$wine_prefix" /usr/lib/wine/wineserver "$@"; }
end_wine() { wine_server --kill 2>/dev/null || true; wine_server --wait; }
end_wine
wine_server --persistent
trap end_wine EXIT
WINEPREFIX="$wine_prefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
ctest --test-dir "$build-windows" --output-on-failure -j "$jobs"
end_wine
trap - EXIT

# Built with emscripten and run under node: the unit tests and the replays, whose traces and
# shots must again be those of the Linux build; then the page in headless Chromium, whose
# recorded session the native quorvel-replay of the first stage replays.
cmake -S . -B "$build-wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
  -DQUORVEL_NATIVE_REPLAY="$(realpath "$build/quorvel-replay")"
cmake --build "$build-wasm" -j "$jobs"
ctest --test-dir "$build-wasm" --output-on-failure -j "$jobs"
