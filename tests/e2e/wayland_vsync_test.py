#!/usr/bin/env python3
"""Runs the game natively on Wayland, in a headless sway whose output runs at 144 Hz and then
60 Hz, and checks that with --vsync the surface's frame callbacks set its pace: one pass for
every frame the compositor shows.

Usage: wayland_vsync_test.py QUORVEL SHOWN_FRAMES VIRTUAL_KEYBOARD

The checks, at each rate, each reported on its own line:
  1 without options the game is uncapped as ever: more passes than the output shows frames;
    the gaps between the frames it shows give the output's tick (sway's headless timer counts
    whole milliseconds and restarts after each frame, so 144 Hz ticks about every 6.7 ms)
  2 --vsync: passes a second within 5 % of frames shown a second, at least 85 % of the gaps
    between shown frames one tick (under 1.5 ticks), on under 40 % of a core, no pass found
    every buffer held and the passes started late for their refreshes (QUORVEL_DEBUG_PRESENT=1)
  2b the same with --max-fps at the output's rate, which the game keeps by the display too
  3 moved to another workspace, where it gets no frame callbacks, the game plays on at no
    fewer than a fifth of the output's rate (the wait gives up after four refreshes)
  4 at 60 Hz, E pressed while the game waits for the frame callback reaches the pass drawn
    right after the wait: the recording has the key in pass N and the trace the ball rolling
    from pass N + 1 (keys from tools/virtual_keyboard, VIRTUAL_KEYBOARD)

Frames shown come from tools/shown_frames (SHOWN_FRAMES, on wlroots' screencopy protocol),
passes from the game's --trace written into a FIFO (pacing.py), the share of a core from /proc.

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from pacing import PassCounter, measure  # noqa: E402
from sway import Keyboard, Sway, SwayError, missing_tools  # noqa: E402
from vsync_test import first_rolling_pass, pass_of_key  # noqa: E402
from wayland_test import run_scales  # noqa: E402
from window_test import check, exit_status_within  # noqa: E402

SIZE = (1280, 1024)
RATES = (144, 60)
RATE_TOLERANCE = 0.05
ONE_TICK_SHARE = 0.85  # 0.99 on an idle machine; 0.87 to 0.90 at a load of 8 on 2 cores
SMALL_SHARE = 0.4  # of one core; uncapped, the game takes two thirds of one or more
WARM_UP_SECONDS = 2
MEASURE_SECONDS = 6
# Hidden, the game draws a quarter as often: long enough for two of the trace's buffers (about
# 68 passes each) at a fifth of 60 a second.
HIDDEN_MEASURE_SECONDS = 12
NO_SKIPS = " 0 skipped with every buffer held"
LATE_STARTS = "frames started late for a refresh"
KEY_RATE = 60  # the rate at which a key is pressed during the wait



class ShownFrames:
    """tools/shown_frames on the compositor: the times of the frames it shows, in seconds."""

    def __init__(self, program, environment):
        self.times = []
        self.process = x11.start([str(program)], env=environment, stdout=subprocess.PIPE,
                                 text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.times.append(int(line.split()[1]) / 1e9)

    def between(self, start, end):
        """(frames a second, gaps between them) shown from start to end (monotonic seconds)."""
        shown = sorted({moment for moment in self.times if start <= moment <= end})
        gaps = [later - earlier for earlier, later in zip(shown, shown[1:])]
        return len(shown) / (end - start), gaps


def passed(rate, number, what):
    print(f"ok {number} - {rate} Hz: {what}", flush=True)


def median(values):
    return sorted(values)[len(values) // 2]


def run_game(program, environment, folder, name, arguments, watch, keyboard=None, hide=None,
             seconds=MEASURE_SECONDS):
    """(passes a second, share of a core, frames shown a second, gaps, standard error) of the
    game run with these arguments for a measured stretch, then ended: by Escape from keyboard,
    which lets the present report its counts as it closes, else by SIGTERM."""
    counter = PassCounter(folder / f"{name}.trace")
    game = x11.start([str(program), "--trace", counter.path, *arguments], cwd=program.parent,
                     env=environment, stderr=subprocess.PIPE, text=True)
    time.sleep(WARM_UP_SECONDS)
    if hide:
        hide()
    start = time.monotonic()
    rate, share = measure(game, counter, seconds)
    shown, gaps = watch.between(start, time.monotonic())
    if keyboard:
        keyboard.tap("escape")
        expected, how = 0, "Escape"
    else:
        game.terminate()  # the game writes its trace, then ends by the signal itself
        expected, how = -signal.SIGTERM, "SIGTERM"
    status = exit_status_within(game, 10)
    told = game.stderr.read()
    check(status == expected, f"{name}: {how} ended the game with status {status}: {told}")
    check(rate is not None, f"{name}: the trace came in fewer than two pieces")
    return rate, share, shown, gaps, told


def check_key_during_wait(sway, keyboard, options, environment, folder):
    recording, trace = folder / "keys.txt", folder / "keys.trace"
    game = x11.start([str(options.quorvel), "--vsync", "--record", str(recording), "--trace",
                      str(trace)], cwd=options.quorvel.parent, env=environment,
                     stderr=subprocess.DEVNULL)
    time.sleep(WARM_UP_SECONDS)
    keyboard.key("e", down=True)
    time.sleep(WARM_UP_SECONDS)
    keyboard.key("e", down=False)
    keyboard.tap("escape")
    status = exit_status_within(game, 10)
    check(status == 0, f"keys: Escape ended the game with status {status}")
    pressed = pass_of_key(recording.read_text())
    rolling = first_rolling_pass(trace.read_text())
    check(pressed is not None and rolling == pressed + 1,
          f"E pressed in pass {pressed}, the ball rolling from pass {rolling}")
    passed(60, 4, f"E pressed in pass {pressed}, the ball rolling from pass {rolling}")


def check_rate(rate, options, folder):
    with Sway(SIZE, refresh=rate) as sway, Keyboard(sway, options.virtual_keyboard) as keyboard:
        environment = dict(sway.client_environment(), SDL_VIDEODRIVER="wayland",
                           QUORVEL_DEBUG_PRESENT="1")
        watch = ShownFrames(options.shown_frames, environment)

        passes, _, shown, gaps, _ = run_game(options.quorvel, environment, folder,
                                             f"uncapped{rate}", [], watch, keyboard)
        check(gaps, "uncapped: the compositor showed no frames")
        tick = median(gaps)
        check(passes > shown, f"uncapped: {passes:.0f} passes a second, {shown:.0f} shown")
        passed(rate, 1, f"uncapped: {passes:.0f} passes a second, {shown:.0f} frames shown, "
                        f"one tick {tick * 1000:.2f} ms")

        # A cap at the output's own rate is kept by the frame callbacks too, each pass started
        # late in its refresh.
        for number, mode in ((2, ["--vsync"]), ("2b", ["--max-fps", str(rate)])):
            name = " ".join(mode)
            passes, share, shown, gaps, told = run_game(
                options.quorvel, environment, folder, f"{mode[0][2:]}{rate}", mode, watch,
                keyboard)
            one_tick = sum(gap < 1.5 * tick for gap in gaps) / max(len(gaps), 1)
            what = (f"{name}: {passes:.1f} passes a second, {shown:.1f} frames shown, "
                    f"{one_tick:.1%} of gaps one tick, {share:.1%} of a core")
            check(abs(passes - shown) <= shown * RATE_TOLERANCE, what)
            check(one_tick >= ONE_TICK_SHARE, what)
            check(share < SMALL_SHARE, what)
            check(NO_SKIPS in told, f"{name}: a pass found every buffer held: {told.strip()}")
            check(LATE_STARTS in told, f"{name}: no pass started late for a refresh: "
                                       f"{told.strip()}")
            passed(rate, number, what)

        def hide():
            sway.command("move", "container", "to", "workspace", "2")
        passes, _, _, _, _ = run_game(options.quorvel, environment, folder, f"hidden{rate}",
                                      ["--vsync"], watch, hide=hide,
                                      seconds=HIDDEN_MEASURE_SECONDS)
        check(passes >= rate / 5, f"--vsync, hidden: {passes:.1f} passes a second")
        passed(rate, 3, f"--vsync, on another workspace: {passes:.1f} passes a second")
        if rate == KEY_RATE:
            sway.command("workspace", "1")
            check_key_during_wait(sway, keyboard, options, environment, folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel", type=Path)
    parser.add_argument("shown_frames", type=Path)
    parser.add_argument("virtual_keyboard", type=Path)
    options = parser.parse_args()
    options.quorvel = options.quorvel.resolve()
    options.shown_frames = options.shown_frames.resolve()
    options.virtual_keyboard = options.virtual_keyboard.resolve()
    return run_scales(RATES, lambda rate, folder: check_rate(rate, options, folder),
                      missing_tools(), SwayError, "quorvel-wayland-", name="{:g} Hz")


if __name__ == "__main__":
    sys.exit(main())
