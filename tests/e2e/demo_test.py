#!/usr/bin/env python3
"""Records a session in the real window and replays it headless; times demos in the window.

Usage: demo_test.py QUORVEL_EXECUTABLE QUORVEL_REPLAY_EXECUTABLE

The checks, each reported on its own line:
  1 a session played with the pointer, held keys and a resize of the window, ended by Escape,
    is recorded; quorvel-replay replays it to the session's own trace (--trace), every field
    of every pass but the frame rate
  2 a timed demo runs the script to its end: status 0, one summary whose pass count is the
    script's, one line per pass in the --csv file
  3 a demo of 2^40 passes shows, once the ball is at rest, the frame of quorvel-replay's shot
    of the same script, outside the frame-rate text, and Escape ends it with its summary
  4 a malformed demo is refused with its line number and status 2, before any window opens
  5 a recording whose game is killed keeps whole lines, and replays

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_test import (CheckFailed, check, end_started_processes, start,  # noqa: E402
                         start_x_server, wait_for)

AREA = (1000, 800)       # the demo's drawing area, smaller than the screen
FPS_BOX = (96, 16)       # the frame-rate text's corner, left out of comparisons
SUMMARY = re.compile(r"^timedemo .*: (\d+) passes in [\d.]+ s, [\d.]+ frames per second; "
                     r"frame times: median [\d.]+ ms, 99th percentile [\d.]+ ms, worst "
                     r"[\d.]+ ms(?:, timed in steps of [\d.]+ ms)?(; .*)?, scale (\d)$")

def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout


def game_window():
    """The game's window id once it is shown, or None."""
    found = xdotool("search", "--onlyvisible", "--name", "^Quorvel$").split()
    return found[0] if found else None


def screen_rgb():
    """The screen as rows of RGB bytes."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                         capture_output=True, check=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    width = int(header.group(1))
    pixels = ppm[header.end():]
    return [pixels[row * width * 3:(row + 1) * width * 3] for row in range(int(header.group(2)))]


def bmp_rgb(path):
    """A 24-bit bottom-up BMP, as quorvel-replay writes its shots, as rows of RGB bytes."""
    data = Path(path).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in range(height):
        start_of_row = offset + (height - 1 - row) * stride
        bgr = data[start_of_row:start_of_row + width * 3]
        rows.append(bytes(b for pixel in range(width) for b in bgr[pixel * 3:pixel * 3 + 3][::-1]))
    return rows


def differing_pixels(screen, shot):
    """Pixels of the shot that the screen's top-left corner shows otherwise, FPS text aside."""
    count = 0
    for row, expected in enumerate(shot):
        seen = screen[row][:len(expected)]
        start_col = FPS_BOX[0] * 3 if row < FPS_BOX[1] else 0
        if seen[start_col:] != expected[start_col:]:
            count += sum(seen[i:i + 3] != expected[i:i + 3]
                         for i in range(start_col, len(expected), 3))
    return count


def without_fps(line):
    return line.rsplit(" ", 1)[0]


def check_replay_of_session(traced, replayed):
    """A session's own trace lines against the replay of its recording, which ends where the
    session did: every field of every pass but the frame rate."""
    check(len(traced) > 10, f"only {len(traced)} passes traced")
    check(replayed[-1] == "end" and len(replayed) == len(traced) + 1,
          f"replay: {len(replayed)} lines for {len(traced)} passes, last {replayed[-1]!r}")
    for number, (ours, theirs) in enumerate(zip(traced, replayed), start=1):
        check(without_fps(ours) == without_fps(theirs),
              f"pass {number}: session {ours!r}, replay {theirs!r}")


def play_then_escape(game, steps):
    """Plays xdotool's steps a quarter of a second apart, then Escape, which must end the game
    with status 0."""
    for step in steps:
        xdotool(*step)
        time.sleep(0.25)
    xdotool("key", "Escape")
    check(wait_for(lambda: game.poll() is not None, 20), "Escape did not end the game")
    check(game.returncode == 0, f"status {game.returncode}: {game.stderr.read().decode()}")


def record_and_replay(quorvel, replay, folder):
    script, trace = folder / "session.txt", folder / "session.trace"
    game = start([quorvel, "--record", str(script), "--trace", str(trace)],
                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = wait_for(game_window, 20)
    check(window, "the game's window did not show")
    # The player's hand: the pointer moved, E held while turning, S tapped, the window
    # resized, Up held, then Escape.
    steps = [("mousemove", "900", "400"), ("keydown", "e"), ("mousemove", "300", "500"),
             ("keyup", "e"), ("key", "s"), ("windowsize", window, "1100", "900"),
             ("keydown", "Up"), ("mousemove", "700", "100"), ("keyup", "Up")]
    play_then_escape(game, steps)

    recorded = script.read_text()
    check(recorded.startswith("# Quorvel "), "no header in the recording")
    for line in ("start\n", "key down 69\n", "key up 69\n", "key down 83\n", "key down 38\n",
                 "size 1100 900\n", "key down 27\n"):
        check(line in recorded, f"the recording lacks {line!r}:\n{recorded}")
    traced = trace.read_text().splitlines()
    replayed = subprocess.run([replay, str(script)], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    check_replay_of_session(traced, replayed)
    return len(traced)


DEMO = (f"size {AREA[0]} {AREA[1]}\nmouse 560 300\nstart\nkey down 69\nframes 150\n"
        "mouse 420 10\nframes 100\nkey down 83\nframes 30\nkey up 83\nframes 200\n")
DEMO_PASSES = 480


def timed_to_the_end(quorvel, folder):
    script, csv = folder / "demo.txt", folder / "demo.csv"
    script.write_text(DEMO)
    result = subprocess.run([quorvel, "--timedemo", str(script), "--csv", str(csv)],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, f"status {result.returncode}: {result.stderr}")
    lines = result.stdout.splitlines()
    check(len(lines) == 1, f"not one summary: {result.stdout!r}")
    summary = SUMMARY.match(lines[0])
    check(summary and int(summary.group(1)) == DEMO_PASSES and summary.group(2) is None,
          f"summary: {lines[0]!r}")
    rows = csv.read_text().splitlines()
    check(len(rows) == DEMO_PASSES + 1 and rows[-1].startswith(f"{DEMO_PASSES},"),
          f"{len(rows)} lines of pass times")


def shown_frame_equals_shot(quorvel, replay, folder):
    script, shot = folder / "huge.txt", folder / "rest.bmp"
    script.write_text(DEMO + f"shot {shot}\nframes 1099511627776\n")
    with_shot = folder / "rest.txt"
    with_shot.write_text(DEMO + f"shot {shot}\n")
    subprocess.run([replay, str(with_shot)], capture_output=True, check=True, timeout=60)
    expected = bmp_rgb(shot)
    check(len(expected) == AREA[1] and len(expected[0]) == AREA[0] * 3, "the shot's size")

    game = start([quorvel, "--timedemo", str(script)], stdout=subprocess.PIPE,
                 stderr=subprocess.PIPE, text=True)
    check(wait_for(game_window, 20), "the demo's window did not show")
    differing = wait_for(lambda: differing_pixels(screen_rgb(), expected) == 0, 90, 0.2)
    check(differing, f"{differing_pixels(screen_rgb(), expected)} pixels differ from the shot")
    check(game.poll() is None, "the demo of 2^40 passes ended by itself")
    xdotool("key", "Escape")
    check(wait_for(lambda: game.poll() is not None, 20), "Escape did not end the demo")
    out = game.stdout.read()
    summary = SUMMARY.match(out.strip())
    check(game.returncode == 0 and summary and "interrupted" in out,
          f"status {game.returncode}, summary {out!r}")


def malformed_refused(quorvel, folder):
    for text, line in (("start\nframes 10\nkey down\n", 3), ("size 100000 100000\n", 1),
                       ("start\n\x00\x01binary\n", 2)):
        script = folder / "bad.txt"
        script.write_text(text)
        # Without a display: a program that tried to open a window would fail otherwise.
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        result = subprocess.run([quorvel, "--timedemo", str(script)], capture_output=True,
                                text=True, env=env, timeout=30)
        check(result.returncode == 2 and f"line {line}:" in result.stderr,
              f"{text!r}: status {result.returncode}, {result.stderr!r}")


def killed_recording_replays(quorvel, replay, folder):
    script = folder / "killed.txt"
    game = start([quorvel, "--record", str(script)], stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    check(wait_for(game_window, 20), "the game's window did not show")
    for x in range(200, 1000, 100):
        xdotool("mousemove", str(x), "300")
        time.sleep(0.05)
    # The pointer's last move is on file at the end of the pass that took it.
    check(wait_for(lambda: "mouse 900 300\n" in script.read_text(), 20),
          "the pointer's moves were not written as the session went")
    game.send_signal(signal.SIGKILL)
    game.wait()
    recorded = script.read_text()
    check(recorded.endswith("\n"), f"a torn last line: {recorded[-40:]!r}")
    result = subprocess.run([replay, str(script)], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"replay of the killed session: {result.stderr}")


def run_numbered(checks):
    """Runs each (what, run) in turn, reporting each on its own numbered line; returns how
    many failed."""
    failures = 0
    for number, (what, run) in enumerate(checks, start=1):
        try:
            run()
            print(f"ok {number} - {what}", flush=True)
        except (CheckFailed, subprocess.SubprocessError) as failure:
            failures += 1
            print(f"not ok {number} - {what}: {failure}", flush=True)
    return failures


def main():
    quorvel, replay = (os.path.abspath(path) for path in sys.argv[1:3])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failures = 0
    try:
        os.environ["DISPLAY"] = start_x_server()
        with tempfile.TemporaryDirectory() as temporary:
            folder = Path(temporary)
            checks = [
                ("a session recorded in the window replays headless to its own trace",
                 lambda: record_and_replay(quorvel, replay, folder)),
                ("a timed demo runs to its end and sums up its passes",
                 lambda: timed_to_the_end(quorvel, folder)),
                ("the demo's frame at rest is quorvel-replay's shot; Escape ends 2^40 passes",
                 lambda: shown_frame_equals_shot(quorvel, replay, folder)),
                ("a malformed demo is refused with its line number before any window",
                 lambda: malformed_refused(quorvel, folder)),
                ("a killed recording keeps whole lines and replays",
                 lambda: killed_recording_replays(quorvel, replay, folder)),
            ]
            failures = run_numbered(checks)
    finally:
        end_started_processes()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
