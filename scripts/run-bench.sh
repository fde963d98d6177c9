#!/usr/bin/env bash
# Runs the benchmarks of a build configured with QUORVEL_BENCH=ON and prints each measurement's
# median with its ratio to its anchor from the same run. Results stay in BUILD_DIR/bench-results;
# the plots of the tours' pass times go to docs/images/tour-*.svg, which docs/performance.md shows.
# Usage: scripts/run-bench.sh BUILD_DIR [WINDOWS_BUILD_DIR]  (the second adds the Windows game
# under Wine, when WINDOWS_BUILD_DIR/quorvel.exe is there and Wine is installed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/run-bench.sh BUILD_DIR [WINDOWS_BUILD_DIR]}
windows=${2:-}
results="$build/bench-results"
mkdir -p "$results" docs/images

# Medians of seven short repetitions, run in random order so that a burst of other work on the
# machine falls on measurements and anchors alike: figures swing by tens of percent from run to
# run, so only ratios within one run are read.
gbench=(--benchmark_repetitions=7 --benchmark_report_aggregates_only=true
  --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true
  --benchmark_out_format=json)

echo "run-bench: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"

# A Google Benchmark executable with the common flags; its own output is shown only on failure.
run() {
  local name=$1
  if ! "$build/bench/$name" "${gbench[@]}" --benchmark_out="$results/$name.json" \
    >"$results/$name.log" 2>&1; then
    cat "$results/$name.log" >&2
    echo "run-bench: $name failed" >&2
    exit 1
  fi
}
echo "run-bench: raster operations"
run raster_bench
echo "run-bench: main-loop passes, headless"
run frame_bench

files=("$results/raster_bench.json" "$results/frame_bench.json")
if [ -x "$build/bench/zoom_bench" ]; then
  echo "run-bench: the game's own zoom on Wayland"
  run zoom_bench
  files+=("$results/zoom_bench.json")
fi

if [ -x "$build/bench/present_loop" ] && command -v Xvfb >/dev/null; then
  echo "run-bench: the real window under Xvfb"
  windows_game=()
  if [ -n "$windows" ] && [ -f "$windows/quorvel.exe" ] && [ -x /usr/lib/wine/wine64 ]; then
    echo "run-bench: and the Windows build's window under Wine, in the same Xvfb"
    windows_game=(--windows-game "$windows/quorvel.exe")
  fi
  python3 bench/window_bench.py "$build" "$results/frame_bench.json" "$results/window.json" \
    --plots docs/images "${windows_game[@]}"
  files+=("$results/window.json")
else
  echo "run-bench: no SDL build or no Xvfb: the window benchmark is left out"
fi
if [ -x "$build/quorvel" ] && command -v sway >/dev/null; then
  echo "run-bench: the tour natively on Wayland and through Xwayland, in one headless sway"
  python3 bench/wayland_bench.py "$build/quorvel" "$results/wayland.json" --plots docs/images
  files+=("$results/wayland.json")
else
  echo "run-bench: no SDL build or no sway: the Wayland benchmark is left out"
fi
if [ -x "$build/quorvel" ] && [ -x "$build/shown_frames" ] && command -v sway >/dev/null; then
  echo "run-bench: the game's pace on a 144 Hz output: uncapped, --max-fps 144, --vsync"
  python3 bench/pacing_bench.py "$build/quorvel" "$build/shown_frames" "$results/pacing.json"
  files+=("$results/pacing.json")
else
  echo "run-bench: no SDL build, no shown_frames (QUORVEL_TESTS) or no sway: the pace is left out"
fi
if [ -x "$build/quorvel" ] && [ -x "$build/pointer_latency" ] && command -v sway >/dev/null; then
  echo "run-bench: input lag from outside at 144 and 60 Hz: the floor, uncapped, --max-fps, --vsync"
  python3 bench/latency_bench.py "$build/quorvel" "$build/pointer_latency" "$results/latency.json"
  files+=("$results/latency.json")
else
  echo "run-bench: no SDL build, no pointer_latency or no sway: the input lag is left out"
fi
echo
python3 bench/report.py "${files[@]}"
