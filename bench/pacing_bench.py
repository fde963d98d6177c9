#!/usr/bin/env python3
"""The game's pace on a headless sway whose output runs at 144 Hz (tests/e2e/sway.py):
uncapped, at --max-fps 144 and with --vsync, in turns, round after round. For each: the
passes a second (from its --trace in a FIFO, tests/e2e/pacing.py) against the frames the
compositor showed a second (tools/shown_frames, on wlroots' screencopy), the share of the
gaps between shown frames that are one tick of the output (the uncapped run's median gap),
and the game's share of a core.

A timed demo cannot be paced (--timedemo ignores both options), so the game plays without
input; it draws the whole frame every pass all the same, as in the tour.

Writes rows for bench/report.py: {"rows": [{name, median, unit, anchor, runs}]}.
Usage: pacing_bench.py QUORVEL SHOWN_FRAMES OUT_JSON [--runs N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from pacing import PassCounter, measure  # noqa: E402
from sway import Sway, SwayError  # noqa: E402
from wayland_vsync_test import ShownFrames  # noqa: E402
from window_bench import row  # noqa: E402

SIZE = (1280, 1024)
RATE = 144
MODES = {"uncapped": [], "max_fps_144": ["--max-fps", str(RATE)], "vsync": ["--vsync"]}
WARM_UP_SECONDS = 2
MEASURE_SECONDS = 5


def one_run(game, arguments, environment, watch, folder, name):
    """(passes a second, frames shown a second, gaps, share of a core) of one run."""
    counter = PassCounter(folder / f"{name}.trace")
    process = subprocess.Popen([game, "--trace", counter.path, *arguments], env=environment,
                               cwd=os.path.dirname(game), stderr=subprocess.DEVNULL)
    try:
        time.sleep(WARM_UP_SECONDS)
        start = time.monotonic()
        passes, share = measure(process, counter, MEASURE_SECONDS)
        shown, gaps = watch.between(start, time.monotonic())
    finally:
        process.terminate()
        process.wait()
    if passes is None or not gaps:
        sys.exit(f"pacing_bench: {name}: no passes or no frames shown")
    return passes, shown, gaps, share


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("shown_frames")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    results = {mode: {"passes": [], "shown": [], "one_tick": [], "cpu": []} for mode in MODES}
    try:
        with Sway(SIZE, refresh=RATE) as sway, tempfile.TemporaryDirectory() as name:
            environment = dict(sway.client_environment(), SDL_VIDEODRIVER="wayland")
            watch = ShownFrames(os.path.abspath(args.shown_frames), environment)
            tick = None
            for run in range(args.runs):
                for mode, arguments in MODES.items():
                    passes, shown, gaps, share = one_run(game, arguments, environment, watch,
                                                         Path(name), f"{mode}{run}")
                    tick = tick or statistics.median(gaps)  # the uncapped run's, first
                    result = results[mode]
                    result["passes"].append(passes)
                    result["shown"].append(shown)
                    result["one_tick"].append(sum(gap < 1.5 * tick for gap in gaps) / len(gaps))
                    result["cpu"].append(share)
            watch.process.terminate()
    except SwayError as failure:
        sys.exit(f"pacing_bench: {failure}")
    rows = []
    for mode, result in results.items():
        base = f"window/pace_144hz/{mode}"
        rows += [row(f"{base}/shown", result["shown"], "fps", None),
                 row(f"{base}/passes", result["passes"], "fps", f"{base}/shown"),
                 row(f"{base}/one_tick_gaps", result["one_tick"], "share", None),
                 row(f"{base}/cpu", result["cpu"], "cores", None)]
    with open(args.out, "w") as file:
        json.dump({"rows": rows}, file, indent=1)


if __name__ == "__main__":
    main()
