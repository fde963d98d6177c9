#!/usr/bin/env python3
"""Runs the game natively on Wayland, in a headless sway with Xwayland off, and checks what a
player would see and do, at output scale 1 and then 2, and then beside a bar at scale 1.

Usage: wayland_test.py QUORVEL QUORVEL_REPLAY VIRTUAL_KEYBOARD [--sdl-library-path DIR]
       [--renderer-surface]

The checks, at each scale, each reported on its own line:
  1 the window: an xdg toplevel titled "Quorvel" covering the output
  2 the first frame is quorvel-replay's shot of the game at the output's logical size, the
    pointer at the centre, apart from the frame-rate text; at scale 2 every aligned 2 x 2
    block of the output is one colour
  3 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  4 the pointer left of centre turns the heading; E then scrolls the other way
  (the game capped at 20 frames a second for 1 to 5, since grim reads the screen slowly)
  5 Escape, and the compositor's close, end the game with status 0
  6 a missing picture ends the game with status 1 after its own message window, read glyph
    by glyph with the game's font, named the file; closed by Escape at scale 1, by a click at
    scale 2
Beside swaybar at the bottom (sway's own bar, `bar { position bottom }`):
  1 the window fills the work area sway leaves above the bar, and no more
  2 the first frame there is quorvel-replay's shot at the work area's size
  3 the bar hidden, the window follows sway's new configure: it covers the output, and its
    frame is quorvel-replay's shot at the output's size; Escape then ends the game with 0

Keys come from tools/virtual_keyboard (VIRTUAL_KEYBOARD), the pointer and the close from
swaymsg, the screen from grim. --sdl-library-path runs the game with LD_LIBRARY_PATH=DIR (SDL 3's
sdl2-compat, say); --renderer-surface runs it through SDL's renderer-backed window surface
(SDL_FRAMEBUFFER_ACCELERATION=1, which outranks the game's own hint), SDL's slow way of
drawing on Wayland. The game's own message window is sought on the screen: sway tiles it and
shows its fixed size centred in the tile. Nothing waits a time worked out from the game's
speed: the screen is read until what is expected shows.

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from demo_test import FPS_BOX, differing_pixels  # noqa: E402
from scale_test import Programs, replay_shot  # noqa: E402
from sway import Keyboard, Sway, SwayError, missing_tools  # noqa: E402
from window_test import (AIM_DISTANCE, CENTRE_X, CENTRE_Y, CLEAR_SHIFT, SCREEN_HEIGHT,  # noqa: E402
                         SCREEN_WIDTH, STILL_SECONDS, STRIP_ROWS, TEXT_CELLS, WAIT_SECONDS,
                         CheckFailed, check, exit_status_within, wait_for)

TITLE = "Quorvel"
# Output scales, and the edge of a bar beside the game (None: no bar, and every check).
SCREENS = ((1, None), (2, None), (1, "bottom"))
CLOSERS = {1: "Escape", 2: "a click"}  # how the message window is closed at each scale
TEXT_AREA = (0, 0, TEXT_CELLS * x11.GLYPH_WIDTH, x11.GLYPH_HEIGHT)  # the frame-rate text
# grim takes a tenth of a second or more to read the screen, where the X server hands rows
# over in a few milliseconds, and at full speed the ball rolls 25 px a pass: capped, the
# game cannot roll it past the mark (MOST_SHIFT) between two readings, however fast it draws.
PLAYING_FPS = 20


class Desktop:
    """The sway output as window_test's checks use a desktop: keys, the backdrop's rows, the
    pointer and screenshots, in logical pixels. `area` (x, y, width, height), the whole output
    by default, is the part of it the game should fill; shots and the pointer are relative to
    it."""

    def __init__(self, sway, keyboard, area=None):
        self.sway, self.keyboard = sway, keyboard
        self.area = area or (0, 0, *sway.logical_size)
        self.size, self.scale = self.area[2:], sway.scale  # in game pixels, and S

    def key(self, name, down):
        self.keyboard.key(name, down)

    def strip(self):
        top = STRIP_ROWS[0]
        rows = self.sway.rows(top, STRIP_ROWS[-1] - top + 1)
        return [rows[y - top] for y in STRIP_ROWS], 3

    def point_at(self, x, y):
        """Moves the pointer to (x, y) and returns where the game has it: there."""
        self.sway.point_at(x + self.area[0], y + self.area[1])
        return x, y

    def shot(self):
        screen = self.sway.screen()
        if self.size == self.sway.logical_size:
            return screen
        return screen.part(*(side * self.scale for side in self.area))


def passed(scale, number, what):
    print(f"ok {number} - scale {scale}: {what}", flush=True)


def game_window(sway, area):
    """The game's window once it covers area (x, y, width, height), else None."""
    for window in sway.windows(TITLE):
        rect = window["rect"]
        if (rect["x"], rect["y"], rect["width"], rect["height"]) == area:
            return window
    return None


def check_window(sway, game, area=None):
    """The game's window covers area, the whole output by default."""
    area = area or (0, 0, *sway.logical_size)
    window = wait_for(lambda: game_window(sway, area) or game.poll() is not None)
    if window is True:
        raise CheckFailed(f"the game ended with status {game.returncode} before its window "
                          f"covered {area}: {game.stderr.read()!r}")
    check(window, f"no window titled {TITLE!r} covered {area} (x, y, width, height) of the "
                  f"{sway.logical_size} output within {WAIT_SECONDS} s; sway has "
                  f"{[window['rect'] for window in sway.windows(TITLE)]}")
    check(window.get("shell") == "xdg_shell",
          f"the window is a {window.get('shell')} window, not an xdg toplevel")


def check_first_frame(desktop, programs, folder):
    """The frame at rest equals the replay's shot; at scale 2, in whole 2 x 2 blocks. Returns
    the shot that showed it. desktop has the screen's size in game pixels and S (size, scale),
    and point_at, which answers where the game has the pointer."""
    pointer = desktop.point_at(CENTRE_X, CENTRE_Y)
    expected = replay_shot(programs, folder, desktop.size, pointer)

    def shown():
        shot = desktop.shot()
        rows = shot.rows()
        # Row by row, so that a frame still far from it is turned down at its first row.
        same = all(rows[y][start:] == expected[y][start:]
                   for y, start in ((y, FPS_BOX[0] * 3 if y < FPS_BOX[1] else 0)
                                    for y in range(len(expected))))
        return shot if same else None
    seen = wait_for(shown)
    shot = seen or desktop.shot()
    check(seen, f"{differing_pixels(shot.rows(), expected)} pixels differ from quorvel-replay's "
                f"shot at {desktop.size}")
    problem = shot.blocks_problem()
    check(problem is None, f"not in whole {desktop.scale} x {desktop.scale} blocks: {problem}")
    return shot


def check_playing(desktop, executable, programs, environment, folder):
    sway, scale = desktop.sway, desktop.sway.scale
    game = x11.start_game(executable, "--max-fps", str(PLAYING_FPS), env=environment)
    check_window(sway, game)
    passed(scale, 1, f"an xdg toplevel titled {TITLE!r} covers the output")

    centred = check_first_frame(desktop, programs, folder)
    blocks = f", in whole {scale} x {scale} blocks" if scale > 1 else ""
    passed(scale, 2, f"the first frame is quorvel-replay's shot at {sway.logical_size}{blocks}")

    moved, shift = x11.rolled_left_by_e(desktop, centred)
    time.sleep(STILL_SECONDS)
    still_moving = x11.differing_pixels(moved, desktop.shot(), TEXT_AREA)
    check(not still_moving, f"after E was released the picture still changes at "
                            f"{len(still_moving)} pixels, e.g. {still_moving[:3]}")
    passed(scale, 3, f"holding E scrolled the backdrop {-shift} px left; released, the ball rests")

    desktop.point_at(CENTRE_X - 90, CENTRE_Y)
    x11.shot_with_crosshair_at(CENTRE_X, CENTRE_Y - AIM_DISTANCE, "pointer 90 px left",
                               desktop.shot)
    desktop.point_at(CENTRE_X - 180, CENTRE_Y)
    turned = x11.shot_with_crosshair_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y, "pointer 180 px left",
                                        desktop.shot)
    x11.hold_e_until(desktop, x11.moved_at_least(desktop.strip(), CLEAR_SHIFT),
                     "E held, heading turned")
    x11.wait_until_still(desktop.strip, "E held, heading turned")
    back_shift = x11.measured_shift(turned, desktop.shot(), "E held, heading turned")
    check(back_shift >= CLEAR_SHIFT,
          f"with the heading turned, E moved the backdrop by {back_shift} px; expected right "
          f"by {CLEAR_SHIFT} or more")
    passed(scale, 4, f"the pointer turns the heading; E then scrolled {back_shift} px right")

    check_escape_ends(game, lambda: desktop.keyboard.tap("Escape"), scale)
    passed(scale, 5, "Escape ends the game with status 0")


def check_close(desktop, executable, environment):
    sway = desktop.sway
    game = x11.start_game(executable, env=environment)
    check_window(sway, game)
    sway.close(TITLE)
    status = exit_status_within(game, WAIT_SECONDS)
    check(status == 0, f"the compositor's close ended the game with status {status}")
    passed(sway.scale, 5, "the compositor's close ends the game with status 0")


def check_beside_bar(desktop, executable, programs, environment, folder):
    """The game fills the work area beside the bar, and the whole output once the bar hides."""
    sway, area = desktop.sway, desktop.area
    def passed_here(number, what):
        print(f"ok {number} - scale {sway.scale}, a {sway.bar} bar: {what}", flush=True)
    game = x11.start_game(executable, "--max-fps", str(PLAYING_FPS), env=environment)
    check_window(sway, game, area)
    passed_here(1, f"the window fills the work area {area} (x, y, width, height) of the "
                   f"{sway.logical_size} output")
    check_first_frame(desktop, programs, folder)
    passed_here(2, f"the first frame is quorvel-replay's shot at {desktop.size}")
    sway.command("bar", "mode", "invisible")
    whole = Desktop(sway, desktop.keyboard)
    check_window(sway, game, whole.area)
    check_first_frame(whole, programs, folder)
    check_escape_ends(game, lambda: desktop.keyboard.tap("Escape"), sway.scale)
    passed_here(3, f"the bar hidden, the window and its frame are the output's {whole.size}; "
                   "Escape ends the game with status 0")


def black_box(shot, area, width):
    """The top-left corner of the first run of width black pixels in area = (left, top, width,
    height) of the shot, or None: the message window's top margin, black, on sway's grey."""
    left, top, area_width, area_height = area
    run = bytes(3 * width)
    for y in range(top, top + area_height):
        row = shot.row(y, left, left + area_width)
        found = row.find(run)
        while found > 0 and found % 3:
            found = row.find(run, found + 1)
        if found >= 0:
            return left + found // 3, y
    return None


def message_window(desktop, game):
    """The game's own message window, smaller than the output, as (left, top, width, height)
    in logical pixels; True once the game has ended; None while neither. sway may tile it and
    show its fixed size centred in the tile, so it is found on the screen, inside its tile."""
    sway = desktop.sway
    for window in sway.windows(TITLE):
        tile, size = window["rect"], window["geometry"]
        if 0 < size["width"] < sway.logical_size[0] // 2:
            area = (tile["x"], tile["y"], tile["width"], tile["height"])
            corner = black_box(desktop.shot(), area, size["width"])
            return corner and (*corner, size["width"], size["height"])
    return game.poll() is not None or None


def check_missing_picture(desktop, executable, environment):
    sway, scale = desktop.sway, desktop.sway.scale
    # A long folder name, so that the message has to wrap.
    with tempfile.TemporaryDirectory(prefix="quorvel-without-a-ball-map-") as folder:
        # Nothing on the search path: where zenity is installed, SDL would show the message
        # through it, and the game's own window would never come.
        game = x11.start_without_picture(executable, folder, environment)
        where = wait_for(lambda: message_window(desktop, game))
        if not isinstance(where, tuple):
            ended = f"the game ended: {game.stderr.read()!r}" if where else "the game runs"
            raise CheckFailed(f"no message window came up; {ended}")
        glyphs = x11.font_glyphs()
        lines = wait_for(lambda: x11.read_message(desktop.shot(), glyphs, *where)) or []
        if scale == 1:
            desktop.keyboard.tap("Escape")
        else:
            desktop.point_at(where[0] + 20, where[1] + 20)
            sway.click()
        x11.check_message_shown(game, folder, lines, "missing picture", CLOSERS[scale])
        passed(scale, 6, f"a missing picture: the game's own window shows {lines}, closes on "
                         f"{CLOSERS[scale]}, status 1")


def guarded(function, errors=SwayError):
    """function, its compositor's failures (errors) reported as failed checks."""
    def run(*arguments):
        try:
            function(*arguments)
        except errors as failure:
            raise CheckFailed(str(failure)) from failure
    return run


def check_escape_ends(game, tap_escape, scale):
    """Escape, tapped by tap_escape(), ends the game with status 0: the last check of a run."""
    tap_escape()
    status = exit_status_within(game, WAIT_SECONDS)
    check(status is not None, f"Escape did not end the game within {WAIT_SECONDS} s")
    check(status == 0, f"Escape ended the game with status {status}: {game.stderr.read()!r}")
    return status


def run_scales(scales, run_at_scale, missing, errors, prefix, name="scale {:g}"):
    """The test's main: run_at_scale(scale, folder) for each scale, a compositor's failure
    (errors) at one scale failing that scale alone and reported as name.format(scale); 1 when a
    check failed or a tool in missing is not installed. A scale may be a tuple of the scale and
    what else its run needs. Every process started is ended, however the test ends."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, x11.end_on_signal)
    if missing:
        print(f"FAIL - not installed: {' '.join(missing)} (scripts/install-deps.sh test)")
        return 1
    folder = Path(tempfile.mkdtemp(prefix=prefix))
    try:
        for scale in scales:
            try:
                run_at_scale(scale, folder)
            except errors as failure:
                number = scale[0] if isinstance(scale, tuple) else scale
                print(f"FAIL - {name.format(float(number))}: {failure}", flush=True)
                x11.failures.append(str(failure))
    finally:
        x11.end_started_processes()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if x11.failures else 0


def run_at_scale(scale, bar, options, programs, folder):
    """The checks at one output scale, in a sway of its own: beside a bar on edge `bar`, those
    of the work area; without (None), all the others."""
    environment = dict(os.environ, SDL_VIDEODRIVER="wayland")
    if options.sdl_library_path:
        environment["LD_LIBRARY_PATH"] = str(Path(options.sdl_library_path).resolve())
    if options.renderer_surface:
        environment["SDL_FRAMEBUFFER_ACCELERATION"] = "1"
    size = (SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale)
    with Sway(size, scale, bar=bar) as sway, \
            Keyboard(sway, options.virtual_keyboard) as keyboard:
        desktop = Desktop(sway, keyboard, sway.work_area())
        environment = sway.client_environment(environment)
        groups = ((check_playing, programs, environment, folder), (check_close, environment),
                  (check_missing_picture, environment))
        if bar:
            groups = ((check_beside_bar, programs, environment, folder),)
        for group, *arguments in groups:
            # Whatever follows a crash of sway's would only fail for want of it.
            sway.check_running()
            x11.attempt(guarded(group), desktop, options.quorvel, *arguments)
        sway.check_running()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel", type=Path)
    parser.add_argument("replay", type=Path)
    parser.add_argument("virtual_keyboard", type=Path)
    parser.add_argument("--sdl-library-path", metavar="DIR")
    parser.add_argument("--renderer-surface", action="store_true")
    options = parser.parse_args()
    options.quorvel = options.quorvel.resolve()
    options.virtual_keyboard = options.virtual_keyboard.resolve()
    programs = Programs(str(options.quorvel), str(options.replay.resolve()), None)
    return run_scales(SCREENS, lambda screen, folder: run_at_scale(*screen, options, programs,
                                                                   folder),
                      missing_tools(), SwayError, "quorvel-wayland-")


if __name__ == "__main__":
    sys.exit(main())
