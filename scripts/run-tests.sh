#!/usr/bin/env bash
# The whole test suite: the release build with every test, then the unit and replay tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer (no window, so no SDL there).
# Usage: scripts/run-tests.sh [BUILD]  (build folders BUILD and BUILD-asan, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=${1:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON -DQUORVEL_BACKEND=sdl
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# A sanitizer report fails the test that made it (no recovery), with the report and its
# stack in the test's output.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cmake -S . -B "$build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_BACKEND=headless -DQUORVEL_TESTS=ON
cmake --build "$build-asan" -j "$jobs"
ctest --test-dir "$build-asan" --output-on-failure -j "$jobs" -L 'unit|replay'
