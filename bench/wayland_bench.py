#!/usr/bin/env python3
"""The shipped tour, demos/tour.txt, timed with quorvel --timedemo natively on Wayland against
the same tour through Xwayland, on one headless sway at 1920 x 1080 (tests/e2e/sway.py, with
Xwayland on), in turns, round after round, so that a burst of other work on the machine falls
on both alike. The ratio is the native rate over Xwayland's.

Xwayland admits only sway's own user, so both games run as that user (nobody when this runs
as root); the build folder must be readable by it.

Writes rows for bench/report.py: {"rows": [{name, median, unit, anchor, runs}]}.
Usage: wayland_bench.py QUORVEL OUT_JSON [--runs N] [--sdl-library-path DIR] [--renderer-surface]
       [--plots DIR]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from sway import Sway, SwayError  # noqa: E402
from window_bench import SUMMARY, TIMEOUT, TOUR, row  # noqa: E402

SIZE = (1920, 1080)  # the tour's own drawing area


def timedemo(game, sway, environment, plot=None):
    """One timed run of the tour as sway's user: its rate in frames per second. Given `plot`, the
    run's plot is written there, through a file in sway's folder, which sway's user may write."""
    options = ("--plot", str(sway.runtime / "tour.svg")) if plot else ()
    try:
        result = subprocess.run([game, "--timedemo", TOUR, *options], env=environment,
                                cwd=os.path.dirname(game), capture_output=True, text=True,
                                timeout=TIMEOUT * 5, check=False, **sway.as_user())
    except PermissionError as failure:
        sys.exit(f"wayland_bench: sway's user {sway.user().pw_name} cannot run the game: "
                 f"{failure}")
    found = SUMMARY.search(result.stdout)
    if result.returncode != 0 or not found:
        sys.exit(f"wayland_bench: the timed demo failed (status {result.returncode}): "
                 f"{result.stdout.strip()} {result.stderr.strip()}")
    if plot:
        shutil.copyfile(sway.runtime / "tour.svg", plot)
    return float(found.group(3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sdl-library-path", metavar="DIR")
    parser.add_argument("--renderer-surface", action="store_true",
                        help="the native game through SDL's renderer-backed window surface "
                             "(SDL_FRAMEBUFFER_ACCELERATION=1)")
    parser.add_argument("--plots", metavar="DIR",
                        help="plot the last native tour's pass times in DIR/tour-wayland.svg")
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    base = dict(os.environ)
    if args.sdl_library_path:
        base["LD_LIBRARY_PATH"] = os.path.abspath(args.sdl_library_path)
    native, xwayland = [], []
    try:
        with Sway(SIZE, xwayland=True) as sway:
            wayland = dict(sway.client_environment(base), SDL_VIDEODRIVER="wayland",
                           HOME=str(sway.runtime))
            x11 = {key: value for key, value in wayland.items() if key != "WAYLAND_DISPLAY"}
            x11.update(DISPLAY=sway.x_display(), SDL_VIDEODRIVER="x11")
            if args.renderer_surface:
                wayland["SDL_FRAMEBUFFER_ACCELERATION"] = "1"
            for round_number in range(args.runs):
                plot = (os.path.join(args.plots, "tour-wayland.svg")
                        if args.plots and round_number == args.runs - 1 else None)
                native.append(timedemo(game, sway, wayland, plot))
                xwayland.append(timedemo(game, sway, x11))
    except SwayError as failure:
        sys.exit(f"wayland_bench: {failure}")
    rows = [row("window/wayland/tour_xwayland", xwayland, "fps", None),
            row("window/wayland/tour", native, "fps", "window/wayland/tour_xwayland")]
    with open(args.out, "w") as file:
        json.dump({"rows": rows}, file, indent=1)


if __name__ == "__main__":
    main()
