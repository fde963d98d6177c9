#!/usr/bin/env python3
"""Input lag seen from outside: on a headless sway whose output runs at 144 Hz and then 60 Hz,
the time from a pointer move to the presentation of the first frame showing it
(tools/pointer_latency: a virtual pointer and screencopy in one process, on one clock), for
the game uncapped, at --max-fps at the output's rate and with --vsync, and for the tool's own
window, the trivial client that redraws the moment it reads a move: the floor, the
compositor's own share. Beside each: the game's passes a second (its --trace in a FIFO,
tests/e2e/pacing.py) and its share of a core.

Prints a table: median, 90th percentile and largest lag in ms, the median in refresh periods.
Writes rows for bench/report.py: {"rows": [{name, median, unit, anchor, runs}]}.
Usage: latency_bench.py QUORVEL POINTER_LATENCY OUT_JSON [--moves N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from pacing import PassCounter, measure  # noqa: E402
from sway import Sway, SwayError, end  # noqa: E402
from window_bench import row  # noqa: E402

SIZE = (1280, 1024)
RATES = (144, 60)
WARM_UP_SECONDS = 2
MEASURE_SECONDS = 5  # of passes and share of a core, while the moves go on
TOOL_SECONDS = 120  # the longest a run of moves may take


def modes(rate):
    return {"uncapped": [], f"max_fps_{rate}": ["--max-fps", str(rate)], "vsync": ["--vsync"]}


def lags(tool, environment, moves, *arguments):
    """The tool's moves: (lags in ms of those shown, how many never showed)."""
    done = subprocess.run([tool, str(moves), *arguments], env=environment, capture_output=True,
                          text=True, timeout=TOOL_SECONDS, check=False)
    if done.returncode != 0:
        sys.exit(f"latency_bench: pointer_latency failed: {done.stderr.strip()}")
    shown = [int(line.split()[1]) / 1e6 for line in done.stdout.splitlines()
             if line.startswith("shown ")]
    return shown, done.stdout.count("unseen")


def game_lags(game, tool, environment, moves, arguments, folder, name):
    """(lags, unseen, passes a second, share of a core) of the game run with these arguments."""
    counter = PassCounter(folder / f"{name}.trace")
    process = subprocess.Popen([game, "--trace", counter.path, *arguments], env=environment,
                               cwd=os.path.dirname(game), stderr=subprocess.DEVNULL)
    try:
        time.sleep(WARM_UP_SECONDS)
        pace = {}
        measuring = threading.Thread(
            target=lambda: pace.update(zip(("passes", "cpu"),
                                           measure(process, counter, MEASURE_SECONDS))))
        measuring.start()
        shown, unseen = lags(tool, environment, moves)
        measuring.join()
    finally:
        end(process)
    return shown, unseen, pace.get("passes"), pace.get("cpu")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def summary(name, shown, unseen, period, passes=None, cpu=None):
    """Rows for report.py and a line of the printed table."""
    if not shown:
        sys.exit(f"latency_bench: {name}: no move showed")
    median = statistics.median(shown)
    rows = [row(f"{name}/median", [median], "ms", None),
            row(f"{name}/median_periods", [median / period], "periods", None),
            row(f"{name}/p90", [percentile(shown, 0.9)], "ms", None),
            row(f"{name}/max", [max(shown)], "ms", None),
            row(f"{name}/unseen", [unseen], "moves", None)]
    pace = ""
    if passes is not None and cpu is not None:
        rows += [row(f"{name}/passes", [passes], "fps", None),
                 row(f"{name}/cpu", [cpu], "cores", None)]
        pace = f" | {passes:.0f} | {cpu:.0%}"
    line = (f"| {name} | {median:.1f} ({median / period:.2f}) | {percentile(shown, 0.9):.1f} | "
            f"{max(shown):.1f} | {len(shown)} shown, {unseen} unseen{pace} |")
    return rows, line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("tool")
    parser.add_argument("out")
    parser.add_argument("--moves", type=int, default=50)
    args = parser.parse_args()
    game, tool = os.path.abspath(args.game), os.path.abspath(args.tool)
    rows, lines = [], []
    try:
        for rate in RATES:
            period = 1000 / rate
            with Sway(SIZE, refresh=rate) as sway, tempfile.TemporaryDirectory() as name:
                environment = dict(sway.client_environment(), SDL_VIDEODRIVER="wayland")
                shown, unseen = lags(tool, environment, args.moves, "--floor")
                more, line = summary(f"window/input_lag_{rate}hz/floor", shown, unseen, period)
                rows += more
                lines.append(line)
                for mode, arguments in modes(rate).items():
                    run = f"window/input_lag_{rate}hz/{mode}"
                    shown, unseen, passes, cpu = game_lags(game, tool, environment, args.moves,
                                                           arguments, Path(name), mode)
                    more, line = summary(run, shown, unseen, period, passes, cpu)
                    rows += more
                    lines.append(line)
    except SwayError as failure:
        sys.exit(f"latency_bench: {failure}")
    print("| run | median ms (periods) | p90 ms | max ms | moves | passes/s | share of a core |")
    print("|---|---|---|---|---|---|---|")
    print("\n".join(lines))
    with open(args.out, "w") as file:
        json.dump({"rows": rows}, file, indent=1)


if __name__ == "__main__":
    main()
