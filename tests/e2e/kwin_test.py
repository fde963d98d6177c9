#!/usr/bin/env python3
"""Runs the game natively on Wayland in a headless KWin, KDE Plasma's compositor, at output
scales 1, 1.25, 1.5 and 2, and then beside a panel at 1 and 1.5, and checks that every device
pixel is the game's: KWin smooths any buffer it has to scale, so only a buffer of the window's
device pixels shows exactly.

Usage: kwin_test.py QUORVEL QUORVEL_REPLAY TOOLS [--sdl-library-path DIR]

TOOLS is the folder of tools/kwin_fake_input, tools/kwin_screenshot and tools/layer_panel.
The checks, at each scale, each reported on its own line:
  1 the first frame is quorvel-replay's shot of the game at the screen's size in game pixels
    (its device size over S, the scale rounded down), the pointer where the game has it; at
    scale 2 every aligned 2 x 2 block of the screen is one colour
  2 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  3 the pointer left of the ball, in logical pixels, turns the heading: the crosshair follows
  4 Escape ends the game with status 0
  5 a missing picture ends the game with status 1 after its own message window, found by its
    text and read glyph by glyph with the game's font (so drawn pixel for pixel), closed by
    Escape
Beside a panel (tools/layer_panel, standing in for Plasma's: a layer surface on one edge whose
exclusive zone is its thickness), at the bottom at scale 1 and on the left at 1.5:
  1 the first frame fills the work area, the output less the panel: it is quorvel-replay's
    shot at the work area's size in game pixels, in every device pixel of it
  2 the panel gone, the window follows KWin's new configure: its frame is quorvel-replay's
    shot at the output's size; Escape then ends the game with status 0
The game is capped at 20 frames a second, as in the sway test, since a screenshot takes a
tenth of a second or more (at 5 at scale 2, where one takes seconds). Nothing waits a time
worked out from the game's speed: the screen is read until what is expected shows. Every
process the test starts is ended when it ends.
"""

import argparse
import itertools
import os
import sys
import tempfile
import time
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from kwin import KWin, KWinError, missing_tools  # noqa: E402
from demo_test import FPS_BOX  # noqa: E402
from scale_test import Programs, replay_shot  # noqa: E402
from wayland_test import (PLAYING_FPS, TEXT_AREA, check_escape_ends,  # noqa: E402
                          check_first_frame, guarded, run_scales)
from window_test import (AIM_DISTANCE, BALL_SIZE, CENTRE_X, CENTRE_Y, STILL_SECONDS,  # noqa: E402
                         STRIP_ROWS, check)

# Output scales, their logical sizes, the game's frame cap and the panel beside the game (its
# edge and thickness in logical pixels, Plasma's default 44; None: no panel, and every check):
# device sizes (logical x scale, whole numbers) of about 1280 x 1024 game pixels, which
# window_test's checks of the backdrop need. KWin takes about 2 s to read a 2560 x 2048 screen
# on llvmpipe, against a few tenths at 1280 x 1024: capped lower there, the game cannot roll the
# ball past the mark between two readings.
SCREENS = ((Fraction(1), (1280, 1024), PLAYING_FPS, None),
           (Fraction(5, 4), (1024, 820), PLAYING_FPS, None),
           (Fraction(3, 2), (854, 684), PLAYING_FPS, None), (Fraction(2), (1280, 1024), 5, None),
           (Fraction(1), (1280, 1024), PLAYING_FPS, ("bottom", 44)),
           (Fraction(3, 2), (854, 684), PLAYING_FPS, ("left", 44)))
KEYS = {"e": 18, "Escape": 1}  # evdev codes


class Desktop:
    """The KWin output as window_test's checks use a desktop, in game pixels. `area` (x, y,
    width, height in logical pixels, whole device pixels), the whole output by default, is the
    part of it the game should fill; shots and the pointer are relative to it."""

    def __init__(self, kwin, seat, scale, area=None):
        self.kwin, self.seat, self.output_scale = kwin, seat, scale
        self.scale = int(scale)  # S, the game's own
        self.area = area or (0, 0, *kwin.logical_size)
        self.device_area = [int(side * scale) for side in self.area]
        self.size = self.device_area[2] // self.scale, self.device_area[3] // self.scale

    def key(self, name, down):
        self.seat.key(KEYS[name], down)

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)

    def strip(self):
        screen = self.kwin.screen()
        return [screen.row(y, 0, self.size[0]) for y in STRIP_ROWS], 3

    def point_at(self, x, y):
        """Moves the pointer to the whole logical pixel nearest game pixel (x, y), from
        elsewhere first, and returns the game pixel it lands on: SDL 2 counts the pointer in
        whole logical pixels, which the game takes to device pixels and then to game pixels."""
        logical = [round(Fraction(v * self.scale) / self.output_scale) for v in (x, y)]
        on_output = [v + offset for v, offset in zip(logical, self.area)]
        self.seat.point_at(on_output[0] + 7, on_output[1] + 7)
        self.seat.point_at(*on_output)
        return tuple(int(v * self.output_scale) // self.scale for v in logical)

    def shot(self):
        screen = self.kwin.screen()
        if self.area[2:] == self.kwin.logical_size:
            return screen
        return screen.part(*self.device_area)


def passed(scale, number, what):
    print(f"ok {number} - scale {float(scale):g}: {what}", flush=True)


def check_playing(desktop, executable, programs, environment, folder, fps, check_window=None):
    """Checks 1 to 4, after check_window(game), where given, which checks the window and
    says what it found as the first. Returns the game, ended."""
    scale = desktop.output_scale
    numbers = itertools.count(1)
    game = x11.start_game(executable, "--max-fps", str(fps), env=environment)
    if check_window:
        passed(scale, next(numbers), check_window(game))
    centred = check_first_frame(desktop, programs, folder)
    blocks = f", in whole {desktop.scale} x {desktop.scale} blocks" if desktop.scale > 1 else ""
    passed(scale, next(numbers),
           f"the first frame is quorvel-replay's shot at {desktop.size}{blocks}")

    moved, shift = x11.rolled_left_by_e(desktop, centred)
    time.sleep(STILL_SECONDS)
    still_moving = x11.differing_pixels(moved, desktop.shot(), TEXT_AREA)
    check(not still_moving, f"after E was released the picture still changes at "
                            f"{len(still_moving)} pixels, e.g. {still_moving[:3]}")
    passed(scale, next(numbers),
           f"holding E scrolled the backdrop {-shift} px left; released, the ball rests")

    x, y = desktop.point_at(CENTRE_X - 180, CENTRE_Y)
    x11.shot_with_crosshair_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y, f"pointer at {x}, {y}",
                               desktop.shot)
    passed(scale, next(numbers), f"the pointer at game pixel {x}, {y} turns the heading")

    check_escape_ends(game, lambda: desktop.tap("Escape"), scale)
    passed(scale, next(numbers), "Escape ends the game with status 0")
    return game


def first_white(row):
    """The first white pixel's x in a row of RGB bytes, or None."""
    found = row.find(x11.WHITE)
    while found >= 0 and found % 3:
        found = row.find(x11.WHITE, found + 1)
    return found // 3 if found >= 0 else None


def message_lines(shot, glyphs):
    """The lines of the game's message window, read where its text is, or None. KWin's
    background is as black as the window, so the window is found by its text: the top-left
    of the ink, less the glyph cell's blank edge and the margin."""
    firsts = [(first_white(shot.row(y, 0, shot.width)), y) for y in range(shot.height)]
    inked = [(x, y) for x, y in firsts if x is not None]
    if not inked:
        return None
    left, top = min(x for x, _ in inked), inked[0][1]
    for dy in range(x11.GLYPH_HEIGHT):
        for dx in range(x11.GLYPH_WIDTH):
            corner = (left - dx - x11.MESSAGE_MARGIN, top - dy - x11.MESSAGE_MARGIN)
            lines = x11.read_message(shot, glyphs, *corner, shot.width - corner[0],
                                     shot.height - corner[1])
            if len(lines) > 1 and "?" not in "".join(lines):
                return lines
    return None


def check_missing_picture(desktop, executable, environment, number=5):
    scale = desktop.output_scale
    with tempfile.TemporaryDirectory(prefix="quorvel-without-a-ball-map-") as folder:
        game = x11.start_without_picture(executable, folder, environment)
        glyphs = x11.font_glyphs()
        # The file's path tells this game's window from an earlier game's, which the
        # compositor may still show for a moment after that game ended.
        path = str(Path(folder) / "images" / "BallMap.bmp").replace(" ", "")
        last_read = None

        def this_games_lines():
            nonlocal last_read
            last_read = message_lines(desktop.shot(), glyphs)
            if last_read and path in "".join(last_read).replace(" ", ""):
                return last_read
            return game.poll() is not None and ["the game ended"]
        lines = x11.wait_for(this_games_lines) or last_read
        check(lines and game.poll() is None, f"no message window came up: {lines}")
        desktop.tap("Escape")
        x11.check_message_shown(game, folder, lines, "missing picture", "Escape")
    passed(scale, number, f"a missing picture: the game's own window shows {lines} pixel for pixel, "
                     "closes on Escape, status 1")


def in_place(desktop, expected):
    """Whether the screen shows the expected frame above and below the band of rows where the
    crosshair circles the ball, and below the frame-rate text: whether the window has taken
    its place and size, whatever the game makes of the pointer. KWin tells a client nothing of
    a pointer that keeps still while its window moves under it, so the pointer is to be moved
    only once the window has moved."""
    rows = desktop.shot().rows()
    band = range(desktop.size[1] // 2 - AIM_DISTANCE - BALL_SIZE,
                 desktop.size[1] // 2 + AIM_DISTANCE + BALL_SIZE)
    return all(rows[y] == expected[y] for y in range(FPS_BOX[1], len(expected))
               if y not in band)


def check_beside_panel(desktop, panel, executable, programs, environment, folder, fps):
    """The game fills the work area beside the panel, and the whole output once it goes."""
    scale = desktop.output_scale
    def passed_here(number, what):
        print(f"ok {number} - scale {float(scale):g}, a panel on the {panel.edge}: {what}",
              flush=True)
    game = x11.start_game(executable, "--max-fps", str(fps), env=environment)
    check_first_frame(desktop, programs, folder)
    passed_here(1, f"the first frame fills the work area {desktop.area} (x, y, width, height, "
                   f"logical): quorvel-replay's shot at {desktop.size}")
    panel.close()
    whole = Desktop(desktop.kwin, desktop.seat, scale)
    expected = replay_shot(programs, folder, whole.size, (CENTRE_X, CENTRE_Y))
    check(x11.wait_for(lambda: in_place(whole, expected)),
          f"the panel gone, the game's frame did not fill the output's {whole.size}")
    check_first_frame(whole, programs, folder)
    check_escape_ends(game, lambda: desktop.tap("Escape"), scale)
    passed_here(2, f"the panel gone, the frame is quorvel-replay's shot at the output's "
                   f"{whole.size}; Escape ends the game with status 0")


def run_beside_panel(kwin, seat, scale, edge_and_thickness, options, programs, environment,
                     folder, fps):
    with kwin.panel(*edge_and_thickness) as panel:
        desktop = Desktop(kwin, seat, scale, panel.area())
        x11.attempt(guarded(check_beside_panel, KWinError), desktop, panel, options.quorvel,
                    programs, environment, folder, fps)


def run_at_scale(scale, logical_size, fps, panel, options, programs, folder):
    """The checks at one output scale, in a KWin of its own: beside a panel (its edge and
    thickness), those of the work area; without (None), all the others."""
    environment = dict(os.environ, SDL_VIDEODRIVER="wayland")
    if options.sdl_library_path:
        environment["LD_LIBRARY_PATH"] = str(Path(options.sdl_library_path).resolve())
    with KWin(logical_size, scale, options.tools, block=int(scale)) as kwin, \
            kwin.fake_input() as seat:
        environment = kwin.client_environment(environment)
        if panel:
            run_beside_panel(kwin, seat, scale, panel, options, programs, environment, folder,
                             fps)
            kwin.check_running()
            return
        desktop = Desktop(kwin, seat, scale)
        x11.attempt(guarded(check_playing, KWinError), desktop, options.quorvel, programs,
                    environment, folder, fps)
        kwin.check_running()
        x11.attempt(guarded(check_missing_picture, KWinError), desktop, options.quorvel,
                    environment)
        kwin.check_running()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel", type=Path)
    parser.add_argument("replay", type=Path)
    parser.add_argument("tools", type=Path)
    parser.add_argument("--sdl-library-path", metavar="DIR")
    options = parser.parse_args()
    options.quorvel = options.quorvel.resolve()
    options.tools = options.tools.resolve()
    programs = Programs(str(options.quorvel), str(options.replay.resolve()), None)
    return run_scales(SCREENS, lambda screen, folder: run_at_scale(*screen, options, programs,
                                                                   folder),
                      missing_tools(), KWinError, "quorvel-kwin-test-")


if __name__ == "__main__":
    sys.exit(main())
