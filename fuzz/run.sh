#!/usr/bin/env bash
# Fuzzes for SECONDS (default 60) the BMP decoder (TARGET bmp, the default) or the
# replay-script reader with the demo schedule (TARGET replay). Builds build-fuzz/ with clang
# (QUORVEL_FUZZ_BUILD names another folder), seeds a scratch corpus, then prints how many
# inputs ran and whether any failed. Failing inputs are kept in build-fuzz/crashes/.
# Seeds of bmp: fuzz/corpus, the real writers' files in tests/bmp_writers and the conformance
# files in tests/bmpsuite. Seeds of replay: fuzz/replay_corpus (a recording, broken scripts), the
# shipped demos and the replay tests' scripts.
# Usage: fuzz/run.sh [SECONDS] [bmp|replay]
set -euo pipefail

seconds=${1:-60}
target=${2:-bmp}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_FUZZ_BUILD:-$root/build-fuzz}

case "$target" in
  bmp | replay) ;;
  *) echo "fuzz/run.sh: unknown target '$target' (bmp or replay)" >&2; exit 2 ;;
esac

cmake -G Ninja -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF \
  -DQUORVEL_BACKEND=headless >/dev/null
cmake --build "$build" --target "${target}_fuzz" >/dev/null

corpus=$build/corpus-$target
rm -rf "$corpus"
mkdir -p "$corpus" "$build/crashes"
seed() {  # seed PREFIX FILE...
  local prefix=$1
  shift
  for file in "$@"; do
    [ -f "$file" ] && cp "$file" "$corpus/$prefix$(basename "$file")"
  done
  return 0
}
if [ "$target" = bmp ]; then
  seed "" "$root"/fuzz/corpus/*.bmp
  seed writer- "$root"/tests/bmp_writers/*.bmp
  for folder in "$root"/tests/bmpsuite/*/; do
    seed "suite-$(basename "$folder")-" "$folder"*.bmp
  done
else
  seed "" "$root"/fuzz/replay_corpus/*
  seed demo- "$root"/demos/*.txt
  seed replay- "$root"/tests/replay/*.script
fi

log=$build/fuzz-$target.log
set +e
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/crashes/$target-" "$corpus" >"$log" 2>&1
status=$?
set -e

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
if [ "$status" -eq 0 ]; then
  echo "${target}_fuzz: ${runs:-?} executions in ${elapsed:-$seconds} s, no failures"
else
  echo "${target}_fuzz: FAILED after ${runs:-?} executions (exit $status); see $log"
  ls "$build/crashes"
fi
exit "$status"
