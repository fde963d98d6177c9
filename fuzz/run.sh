#!/usr/bin/env bash
# Fuzzes the BMP decoder for SECONDS (default 60). Builds build-fuzz/ with clang, seeds a
# scratch corpus with fuzz/corpus, the real writers' files in tests/bmp_writers and, when
# present, ../shared/bmpsuite, then prints how many inputs ran and whether any failed.
# Failing inputs are kept in build-fuzz/crashes/.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -G Ninja -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF \
  -DQUORVEL_BACKEND=headless >/dev/null
cmake --build "$build" --target bmp_fuzz >/dev/null

corpus=$build/corpus
mkdir -p "$corpus" "$build/crashes"
cp "$root"/fuzz/corpus/*.bmp "$corpus"/
for file in "$root"/tests/bmp_writers/*.bmp; do
  cp "$file" "$corpus/writer-$(basename "$file")"
done
suite=$root/../shared/bmpsuite
if [ -d "$suite" ]; then
  for file in "$suite"/*/*.bmp; do
    cp "$file" "$corpus/suite-$(basename "$(dirname "$file")")-$(basename "$file")"
  done
fi

log=$build/fuzz.log
set +e
"$build/fuzz/bmp_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/crashes/" "$corpus" >"$log" 2>&1
status=$?
set -e

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
if [ "$status" -eq 0 ]; then
  echo "bmp_fuzz: ${runs:-?} executions in ${elapsed:-$seconds} s, no failures"
else
  echo "bmp_fuzz: FAILED after ${runs:-?} executions (exit $status); see $log"
  ls "$build/crashes"
fi
exit "$status"
