#!/usr/bin/env python3
"""Runs the game with --vsync in a private X server whose Present extension ticks at a rate
no fixed cap would guess, and checks that the display, not a clock, sets its pace.

Usage: vsync_test.py QUORVEL_EXECUTABLE

The checks, each reported on its own line:
  1 at 37 ticks a second (Xvfb -fakescreenfps 37) --vsync draws 37 passes a second, within
    10 % (Xvfb's own ticks come late on a busy machine), on a small share of a core (under a
    quarter)
  2 without options the game is uncapped as ever: more than three passes a tick
  3 with --max-fps too, the lower rate sets the pace: --max-fps 20 gives 20 a second,
    --max-fps 100 the display's 37
  4 at 5 ticks a second, E pressed while the game waits for the display reaches the pass drawn
    right after the wait: the recording has the key in pass N and the trace the ball rolling
    from pass N + 1 (the wait follows pass N's present; tests/paced_pass_test.cpp checks that
    the frame drawn after it goes out before the next wait)
  5 through SDL's window surface (QUORVEL_PRESENT=surface), which cannot see the blanks, the
    display mode's rate paces it: Xvfb reports none, so the assumed 60 a second

Passes are counted from the game's --trace, written into a FIFO (pacing.py); the share of a
core is the game's CPU time from /proc over the wall time measured.

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import os
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from pacing import PassCounter, measure  # noqa: E402
from window_test import (WAIT_SECONDS, CheckFailed, attempt, check, exit_status_within,  # noqa: E402
                         passed, run)

TICKS = 37  # the X server's vertical blanks a second
SLOW_TICKS = 5  # for the key pressed during a wait
ASSUMED_RATE = 60  # where the display reports no refresh rate
# Xvfb's clock sets a timer for each tick, so a busy machine makes its ticks late and fewer:
# 35.2 a second for 37 at a load of 6 on 2 cores.
RATE_TOLERANCE = 0.1
SMALL_SHARE = 0.25  # of one core
WARM_UP_SECONDS = 1  # after the window shows, before measuring
MEASURE_SECONDS = 10  # long enough for several of the trace's buffers at 20 passes a second
E_KEY = 69


def run_paced(executable, folder, name, *arguments, **variables):
    """(passes a second, share of a core) of the game run with these arguments and
    environment variables, measured once it plays; the game is then ended with Escape."""
    counter = PassCounter(folder / f"{name}.trace")
    game = x11.start_game(executable, "--trace", counter.path, *arguments, **variables)
    what = " ".join(arguments) or "no options"
    check(x11.wait_for(x11.game_window), f"{what}: no window within {WAIT_SECONDS} seconds")
    time.sleep(WARM_UP_SECONDS)
    rate, share = measure(game, counter, MEASURE_SECONDS)
    run("xdotool", "key", "Escape")
    status = exit_status_within(game, WAIT_SECONDS)
    check(status == 0, f"{what}: Escape ended the game with status {status}")
    check(rate is not None, f"{what}: the trace came in fewer than two pieces")
    return rate, share


def near(rate, expected):
    return abs(rate - expected) <= expected * RATE_TOLERANCE


def check_display_pace(executable, folder):
    rate, share = run_paced(executable, folder, "vsync", "--vsync")
    check(near(rate, TICKS), f"--vsync: {rate:.1f} passes a second at {TICKS} ticks a second")
    check(share < SMALL_SHARE, f"--vsync: {share:.0%} of a core")
    passed(1, f"--vsync: {rate:.1f} passes a second at {TICKS} ticks, {share:.1%} of a core")


def check_default_uncapped(executable, folder):
    rate, share = run_paced(executable, folder, "uncapped")
    check(rate > 3 * TICKS, f"no options: only {rate:.1f} passes a second")
    passed(2, f"no options: {rate:.0f} passes a second, {share:.0%} of a core")


def check_lower_rate(executable, folder):
    for cap, expected in ((20, 20), (100, TICKS)):
        rate, _ = run_paced(executable, folder, f"cap{cap}", "--vsync", "--max-fps", str(cap))
        check(near(rate, expected),
              f"--vsync --max-fps {cap}: {rate:.1f} passes a second, not {expected}")
        passed(3, f"--vsync --max-fps {cap}: {rate:.1f} passes a second")


def check_surface_fallback(executable, folder):
    rate, share = run_paced(executable, folder, "surface", "--vsync", QUORVEL_PRESENT="surface")
    check(near(rate, ASSUMED_RATE),
          f"--vsync through SDL's surface: {rate:.1f} passes a second, not {ASSUMED_RATE}")
    passed(5, f"--vsync through SDL's surface: {rate:.1f} passes a second, {share:.1%} of a core")


def pass_of_key(recording):
    """The pass in which the recording has E pressed: the one after the frames before it."""
    frames = 0
    started = False
    for line in recording.splitlines():
        words = line.split()
        if words == ["start"]:
            started = True
        elif started and words[:1] == ["frames"]:
            frames += int(words[1])
        elif started and words == ["key", "down", str(E_KEY)]:
            return frames + 1
    return None


def first_rolling_pass(trace):
    """The first pass whose trace line has the ball moving."""
    for line in trace.splitlines():
        words = line.split()
        if float(words[4]) != 0 or float(words[5]) != 0:
            return int(words[1])
    return None


def check_key_during_wait(executable, folder):
    recording = folder / "keys.txt"
    trace = folder / "keys.trace"
    game = x11.start_game(executable, "--vsync", "--record", str(recording), "--trace",
                          str(trace))
    check(x11.wait_for(x11.game_window), f"no window within {WAIT_SECONDS} seconds")
    time.sleep(WARM_UP_SECONDS)
    # The game spends nearly all of each 200 ms pass waiting for the display.
    run("xdotool", "keydown", "e")
    time.sleep(4 / SLOW_TICKS)
    run("xdotool", "keyup", "e")
    run("xdotool", "key", "Escape")
    status = exit_status_within(game, WAIT_SECONDS)
    check(status == 0, f"Escape ended the game with status {status}")
    pressed = pass_of_key(recording.read_text())
    rolling = first_rolling_pass(trace.read_text())
    check(pressed is not None, "the recording has no E pressed")
    check(rolling == pressed + 1,
          f"E pressed in pass {pressed}, the ball rolling from pass {rolling}")
    passed(4, f"E pressed in pass {pressed} at {SLOW_TICKS} ticks a second, the ball rolling "
              f"from pass {rolling}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable", type=Path)
    executable = parser.parse_args().executable.resolve()
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, x11.end_on_signal)
    try:
        x11.install_missing_tools()
        os.environ["SDL_VIDEODRIVER"] = "x11"
        with tempfile.TemporaryDirectory(prefix="quorvel-vsync-") as name:
            folder = Path(name)
            os.environ["DISPLAY"] = x11.start_x_server("-fakescreenfps", str(TICKS))
            attempt(check_display_pace, executable, folder)
            attempt(check_default_uncapped, executable, folder)
            attempt(check_lower_rate, executable, folder)
            attempt(check_surface_fallback, executable, folder)
            os.environ["DISPLAY"] = x11.start_x_server("-fakescreenfps", str(SLOW_TICKS))
            attempt(check_key_during_wait, executable, folder)
    except CheckFailed as failure:
        x11.failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        x11.end_started_processes()
    return 1 if x11.failures else 0


if __name__ == "__main__":
    sys.exit(main())
