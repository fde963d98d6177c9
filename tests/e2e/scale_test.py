#!/usr/bin/env python3
"""Shows the game on a dense screen: a 2560 x 2048 private X server whose desktop asks for
200 % (Xft.dpi 192, loaded with xrdb; under Wine, LogPixels 192 in the registry of a prefix
of the test's own), and checks that each game pixel is a whole block.

Usage: scale_test.py QUORVEL_EXECUTABLE QUORVEL_REPLAY_EXECUTABLE [--wine LOADER]

The checks, each reported on its own line, one per way of choosing the scale:
  1-4 auto (2, from the density), --scale 1, --scale 3, and --scale 2 through SDL's window
    surface (not under Wine): every aligned S x S block of the screen is one colour, the leftover columns and
    rows at the right and bottom are black, and the frame taken from every S-th pixel is
    quorvel-replay's shot of the game at the screen's size divided by S, with the pointer at
    screen (680, 400) taken to game pixel (680 // S, 400 // S), once the ball is at rest and
    apart from the frame-rate text
  5 (not under Wine, whose backend shares the code that takes the pointer to game pixels) a
    session recorded at scale 2 replays pass for pass under quorvel-replay, its pointer in
    game pixels, and a timed demo's summary ends with ", scale 2"

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from demo_test import (FPS_BOX, SUMMARY, bmp_rgb, check_replay_of_session,  # noqa: E402
                       game_window, play_then_escape, run_numbered, screen_rgb,
                       xdotool)
from window_test import (check, end_started_processes, start, start_x_server,  # noqa: E402
                         wait_for)
import wine_window_test as wine  # noqa: E402

SCREEN = (2560, 2048)
POINTER = (680, 400)  # screen pixels
DENSITY = "Xft.dpi:\t192\n"
WINE_DENSITY = ["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                "REG_DWORD", "/d", "192", "/f"]

CASES = [  # what the command line asks, the environment's additions, the scale expected
    ([], {}, 2),
    (["--scale", "1"], {}, 1),
    (["--scale", "3"], {}, 3),
    (["--scale", "2"], {"QUORVEL_PRESENT": "surface"}, 2),
]


class Programs:
    """The game and quorvel-replay as commands, natively or under Wine, and the names of
    files as they take them."""

    def __init__(self, quorvel, replay, loader):
        self.loader = [loader] if loader else []
        self.quorvel, self.replay = quorvel, replay

    def game(self, *arguments):
        return [*self.loader, self.quorvel, *arguments]

    def replaying(self, *arguments):
        return [*self.loader, self.replay, *arguments]

    def path(self, path):
        """Wine's drive Z: is the root of this machine's files."""
        return "Z:" + str(path).replace("/", "\\") if self.loader else str(path)

    def environment(self, additions):
        return dict(wine.wine_environment or os.environ, **additions)


def replay_shot(programs, folder, size, pointer):
    """quorvel-replay's frame of the game in a drawing area of size game pixels, at rest, with
    the pointer at game pixel pointer, as rows of RGB bytes."""
    (width, height), (x, y) = size, pointer
    script, shot = folder / f"rest{width}x{height}.txt", folder / f"rest{width}x{height}.bmp"
    script.write_text(f"size {width} {height}\nmouse {x} {y}\nstart\nframes 30\n"
                      f"shot {programs.path(shot)}\n")
    subprocess.run(programs.replaying(programs.path(script)), capture_output=True, check=True,
                   timeout=120, env=programs.environment({}))
    return bmp_rgb(shot)


def blocks_problem(screen, scale):
    """Where the screen is not made of scale x scale blocks with black edges, or None."""
    width, height = SCREEN[0] // scale * scale, SCREEN[1] // scale * scale
    black = bytes(3)
    for y in range(SCREEN[1]):
        row = screen[y]
        if y >= height:
            if row != black * SCREEN[0]:
                return f"row {y}, below the last whole block, is not black"
            continue
        if row[width * 3:] != black * (SCREEN[0] - width):
            return f"row {y} is not black right of the last whole block"
        if y % scale and row != screen[y - y % scale]:
            return f"row {y} differs from row {y - y % scale} of its block"
        if y % scale == 0:
            pixels = [row[x * 3:x * 3 + 3] for x in range(width)]
            for x in range(width):
                if pixels[x] != pixels[x - x % scale]:
                    return f"pixel ({x}, {y}) differs from its block's first"
    return None


def sampled_differences(screen, scale, shot):
    """Pixels of the shot that differ from the screen taken at every scale-th pixel, outside
    the frame-rate text."""
    count = 0
    for y, expected in enumerate(shot):
        row = screen[y * scale]
        seen = b"".join(row[x * 3:x * 3 + 3] for x in range(0, len(expected) // 3 * scale, scale))
        start_col = FPS_BOX[0] * 3 if y < FPS_BOX[1] else 0
        count += sum(seen[i:i + 3] != expected[i:i + 3]
                     for i in range(start_col, len(expected), 3))
    return count


def shown_at_scale(programs, folder, arguments, environment, scale):
    expected = replay_shot(programs, folder, (SCREEN[0] // scale, SCREEN[1] // scale),
                           (POINTER[0] // scale, POINTER[1] // scale))
    game = start(programs.game(*arguments), env=programs.environment(environment),
                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        check(wait_for(game_window, 60), "the game's window did not show")
        xdotool("mousemove", str(POINTER[0]), str(POINTER[1]))
        same = wait_for(lambda: sampled_differences(screen_rgb(), scale, expected) == 0, 60, 0.2)
        screen = screen_rgb()
        check(same, f"{sampled_differences(screen, scale, expected)} pixels of every "
                    f"{scale}th differ from quorvel-replay's shot")
        problem = blocks_problem(screen, scale)
        check(problem is None, problem)
    finally:
        game.send_signal(signal.SIGTERM)
        game.wait()


def recorded_at_scale_replays(programs, folder):
    script, trace = folder / "session.txt", folder / "session.trace"
    game = start(programs.game("--record", programs.path(script), "--trace", programs.path(trace)),
                 env=programs.environment({}), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(wait_for(game_window, 60), "the game's window did not show")
    # The window shows before the first pass; the trace's first lines say the loop runs.
    check(wait_for(lambda: trace.exists() and trace.stat().st_size > 0, 60),
          "the game traced no pass")
    play_then_escape(game, [("mousemove", "1800", "800"), ("keydown", "e"),
                            ("mousemove", "601", "1001"), ("keyup", "e"),
                            ("mousemove", "2559", "2047")])
    recorded = script.read_text()
    for line in ("size 1280 1024\n", "mouse 900 400\n", "mouse 300 500\n", "mouse 1279 1023\n"):
        check(line in recorded, f"the recording lacks {line!r}:\n{recorded}")
    replayed = subprocess.run(programs.replaying(programs.path(script)), capture_output=True,
                              text=True, check=True, timeout=120,
                              env=programs.environment({})).stdout.splitlines()
    check_replay_of_session(trace.read_text().splitlines(), replayed)

    demo = folder / "demo.txt"
    demo.write_text("start\nframes 20\n")
    result = subprocess.run(programs.game("--timedemo", programs.path(demo)),
                            capture_output=True, text=True, timeout=120,
                            env=programs.environment({}))
    summary = SUMMARY.match(result.stdout.strip())
    check(result.returncode == 0 and summary and summary.group(3) == "2",
          f"status {result.returncode}, summary {result.stdout!r}")


def make_dense(programs, folder):
    """The desktop at 200 %: Xft.dpi for X programs, or a Wine prefix's LogPixels."""
    if not programs.loader:
        subprocess.run(["xrdb", "-merge"], input=DENSITY, text=True, check=True)
        return
    wine.make_prefix(programs.loader[0], folder / "prefix")
    subprocess.run([*programs.loader, *WINE_DENSITY], env=wine.wine_environment,
                   capture_output=True, check=True, timeout=wine.WINE_START_SECONDS)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel")
    parser.add_argument("replay")
    parser.add_argument("--wine", metavar="LOADER")
    options = parser.parse_args()
    programs = Programs(os.path.abspath(options.quorvel), os.path.abspath(options.replay),
                        options.wine)
    if programs.loader:
        wine.end_prefix_on_signals(programs.loader[0])
    else:
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failures = 0
    folder = Path(tempfile.mkdtemp(prefix="quorvel-scale-"))
    try:
        os.environ["DISPLAY"] = start_x_server(size=SCREEN)
        make_dense(programs, folder)
        cases = [case for case in CASES if not (programs.loader and case[1])]
        checks = [(f"{' '.join(arguments) or 'auto'}{' through ' if environment else ''}"
                   f"{' '.join(environment.values())}: whole {scale} x {scale} blocks, "
                   f"the frame quorvel-replay's at 1/{scale} of the screen",
                   lambda a=arguments, e=environment, s=scale:
                       shown_at_scale(programs, folder, a, e, s))
                  for arguments, environment, scale in cases]
        if not programs.loader:
            checks.append(("a session recorded at scale 2 replays pass for pass; a timed demo "
                           "names its scale", lambda: recorded_at_scale_replays(programs,
                                                                                folder)))
        failures = run_numbered(checks)
    finally:
        if programs.loader:
            wine.end_prefix(programs.loader[0])
        end_started_processes()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
