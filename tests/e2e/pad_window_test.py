#!/usr/bin/env python3
"""Plays the game in a private X server with a game controller: one of SDL's virtual
controllers, which the game plugs in and moves as the lines written to the FIFO named by
QUORVEL_TEST_PAD say.

Usage: pad_window_test.py QUORVEL_EXECUTABLE QUORVEL_REPLAY_EXECUTABLE

The checks, in one session recorded with --record and --trace:
  1 the left stick pushed up until the backdrop moves, then let go, holds E and lets it go
    at those passes: the recording has E down and up, and no other key
  2 unplugging the controller while the stick is pushed lets go of E at once; the ball rests
  3 the right stick turns the crosshair round the ball, clockwise for right
  4 Back ends the game with status 0
  5 quorvel-replay replays the recording to the session's own trace, pass for pass

Nothing waits a time worked out from the game's speed: the screen is read until what is
expected shows. Every process the test starts is ended by its id when the test ends.
"""

import errno
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from demo_test import check_replay_of_session  # noqa: E402
from window_test import (AIM_DISTANCE, CENTRE_X, CENTRE_Y, CLEAR_SHIFT, WAIT_SECONDS,  # noqa: E402
                         CheckFailed, Shot, XDisplay, check, end_started_processes, game_window,
                         install_missing_tools, moved_at_least, shot_with_crosshair_at, start,
                         start_x_server, wait_for, wait_until_still, white_pixels_near)

# SDL's game-controller axis and button numbers.
LEFT_Y, RIGHT_X = 1, 2
BACK = 4
FULL_UP, FULL_RIGHT = -32768, 32767


class TestPad:
    """The write end of the game's FIFO: each line moves the virtual controller."""

    def __init__(self, path):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            try:
                self.fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                return
            except OSError as error:  # ENXIO until the game has opened its end
                check(error.errno == errno.ENXIO and time.monotonic() < deadline,
                      f"the game did not open {path}: {error}")
                time.sleep(0.05)

    def send(self, line):
        os.write(self.fd, (line + "\n").encode())

    def close(self):
        os.close(self.fd)


def push_until_moved(pad, xdisplay, what):
    """Pushes the left stick up until the backdrop has moved a tile, reading the screen."""
    arrived = moved_at_least(xdisplay.strip(), CLEAR_SHIFT)
    pad.send(f"axis {LEFT_Y} {FULL_UP}")
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        answer = arrived(xdisplay.strip())
        if answer is not None:
            check(answer, f"{what}: the backdrop moved too far between two readings")
            return
    raise CheckFailed(f"{what}: the stick held for {WAIT_SECONDS} s did not move the ball")


def crosshair_headings(shot):
    """The whole-degree headings at which the shot shows the crosshair, 100 px from the ball.
    The ball's position keeps its fraction after rolling, so the mark may stand a pixel off the
    whole-pixel point: a radius of 3 still holds at least five of its nine pixels."""
    found = []
    for heading in range(-180, 180):
        x = CENTRE_X + round(AIM_DISTANCE * math.cos(math.radians(heading)))
        y = CENTRE_Y + round(AIM_DISTANCE * math.sin(math.radians(heading)))
        if len(white_pixels_near(shot, x, y, radius=3)) >= 5:
            found.append(heading)
    return found


def check_turns_clockwise(turn, shoot_rows, shoot):
    """turn(True) holds the right stick right, until the crosshair leaves heading 0 as
    shoot_rows(rows) shows it, then turn(False) lets it go: the crosshair, in shoot(), has
    turned a little clockwise round the ball."""
    at_start = CENTRE_X + AIM_DISTANCE, CENTRE_Y
    rows = range(CENTRE_Y - 5, CENTRE_Y + 6)
    turn(True)
    left = wait_for(lambda: not white_pixels_near(shoot_rows(rows), *at_start))
    turn(False)
    check(left, "the right stick held right did not turn the crosshair")
    headings = crosshair_headings(shoot())
    check(headings and 0 < min(headings) and max(headings) < 150,
          f"the right stick held right turned the crosshair to headings {headings}, not a "
          "little clockwise")


def recorded_keys(script):
    return [line for line in script.read_text().splitlines() if line.startswith("key ")]


def play(quorvel, replay, folder):
    fifo, script, trace = folder / "pad", folder / "session.txt", folder / "session.trace"
    os.mkfifo(fifo)
    game = start([quorvel, "--record", str(script), "--trace", str(trace)],
                 cwd=Path(quorvel).parent, env=dict(os.environ, QUORVEL_TEST_PAD=str(fifo)),
                 stderr=subprocess.PIPE, text=True)
    pad = TestPad(fifo)
    check(wait_for(game_window), "the game's window did not show")
    shot_with_crosshair_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y, "the game at its start")
    xdisplay = XDisplay()
    pad.send("plug")

    push_until_moved(pad, xdisplay, "left stick up")
    pad.send(f"axis {LEFT_Y} 0")
    wait_until_still(xdisplay.strip, "left stick let go")
    print("ok 1 - the left stick up held E until let go", flush=True)

    push_until_moved(pad, xdisplay, "left stick up again")
    pad.send("unplug")
    wait_until_still(xdisplay.strip, "controller unplugged")
    print("ok 2 - unplugging mid-hold rests the ball", flush=True)

    pad.send("plug")
    check_turns_clockwise(lambda on: pad.send(f"axis {RIGHT_X} {FULL_RIGHT if on else 0}"),
                          lambda _rows: Shot(), Shot)
    print("ok 3 - the right stick turns the crosshair clockwise", flush=True)

    pad.send(f"button {BACK} 1")
    status = wait_for(lambda: game.poll() is not None) and game.returncode
    check(game.poll() is not None, f"Back did not end the game within {WAIT_SECONDS} s")
    check(status == 0, f"Back ended the game with status {status}: {game.stderr.read()}")
    pad.close()
    xdisplay.close()
    print("ok 4 - Back ends the game with status 0", flush=True)

    keys = recorded_keys(script)
    expected = ["key down 69", "key up 69", "key down 69", "key up 69", "key down 27"]
    check(keys == expected, f"the recording's keys are {keys}, not {expected}")
    traced = trace.read_text().splitlines()
    replayed = subprocess.run([replay, str(script)], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    check_replay_of_session(traced, replayed)
    print("ok 5 - the recording holds E and Escape and replays to the session's trace",
          flush=True)


def main():
    quorvel, replay = (os.path.abspath(path) for path in sys.argv[1:3])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        install_missing_tools()
        os.environ["SDL_VIDEODRIVER"] = "x11"
        os.environ["DISPLAY"] = start_x_server()
        with tempfile.TemporaryDirectory() as temporary:
            play(quorvel, replay, Path(temporary))
    except (CheckFailed, subprocess.SubprocessError) as failure:
        print(f"FAIL - {failure}", flush=True)
        return 1
    finally:
        end_started_processes()
    return 0


if __name__ == "__main__":
    sys.exit(main())
