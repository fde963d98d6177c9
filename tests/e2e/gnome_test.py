#!/usr/bin/env python3
"""Runs the game natively on Wayland in a headless GNOME Shell, with its top bar, at monitor
scales 1, 2 and 1.5, and checks that the window is the work area below the bar and every
device pixel in it is the game's. At 1.5 mutter 43 tells no fractional scale to clients: the
game reads it off the monitor's mode against its logical size.

Usage: gnome_test.py QUORVEL QUORVEL_REPLAY [--sdl-library-path DIR]

The checks, at each scale, each reported on its own line (kwin_test's, with the window first):
  1 the game's window is maximised to exactly the work area below the top bar
  2 the first frame is quorvel-replay's shot of the game at the work area's size in game
    pixels (its device size over S, the scale rounded down); at 2 in whole 2 x 2 blocks
  3 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  4 the pointer left of the ball turns the heading: the crosshair follows
  5 Escape ends the game with status 0
  6 the game wrote nothing on standard error
  7 a missing picture ends the game with status 1 after its own message window, found by its
    text on the black background and read glyph by glyph with the game's font, closed by
    Escape; the game's own line, naming the file, is the first on standard error. mutter
    places the window itself, and at 1.5 it may put it half a device pixel off (an odd
    number of units from the work area's edge): it then shows smoothed and is not read, only
    seen to come and close (a line starting with # says so)
  8 at scale 1, uncapped: the game commits no more frames than the shell paints (mutter copies
    each frame as it comes, and a frame every pass, over a thousand a second, left it all but
    no time to paint), and the shell paints while the game plays
Scale 2 is GNOME's default, in device pixels; 1.5 takes mutter's fractional scales feature.
The game is capped at 10 frames a second (at 5 at scale 2, where a screenshot takes seconds)
so that the ball cannot roll past the mark between two readings. Nothing waits a time worked
out from the game's speed: the screen is read until what is expected shows. Every process the
test starts is ended when it ends.
"""

import argparse
import os
import re
import sys
import tempfile
import time
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from gnome import GnomeError, GnomeShell, missing_tools  # noqa: E402
from kwin_test import Desktop, check_missing_picture, check_playing, passed  # noqa: E402
from scale_test import Programs  # noqa: E402
from wayland_test import TITLE, guarded, run_scales  # noqa: E402
from window_test import STRIP_ROWS, CheckFailed, check, wait_for  # noqa: E402

SLOW_FPS = 10

# Monitor scales, their modes in device pixels and the game's frame cap: a work area of about
# 1280 x 1024 game pixels below the 32-unit top bar, which window_test's checks of the
# backdrop need (the ball within a pixel or two of where they aim the pointer). 1281 x 1074 is
# a whole 854 x 716 units at exactly 1.5. A reading of the
# screen goes through the shell's PNG and ImageMagick, half a second at 1280 x 1056 on a quiet
# machine and two seconds at 2560 x 2112: capped lower than in the sway and KWin tests, the
# game cannot roll the ball past the mark between two readings.
SCREENS = ((Fraction(1), (1280, 1056), SLOW_FPS), (Fraction(2), (2560, 2112), 5),
           (Fraction(3, 2), (1281, 1074), SLOW_FPS))


class GnomeDesktop(Desktop):
    """kwin_test's desktop, the backdrop's rows read alone."""

    def strip(self):
        top = STRIP_ROWS[0]
        rows = self.kwin.rows(top, STRIP_ROWS[-1] - top + 1)
        return [rows[y - top] for y in STRIP_ROWS], 3


def window_covers_work_area(shell):
    """A check_window for kwin_test's check_playing: the game's window is maximised to the
    work area, in the stage's coordinates."""
    def check_window(game):
        def covering():
            found = [window for window in shell.windows(TITLE)
                     if window["frame"] == shell.area and window["maximized"]]
            return found or game.poll() is not None
        window = wait_for(covering)
        if window is True:
            raise CheckFailed(f"the game ended with status {game.returncode} before its window "
                              f"covered the work area: {game.stderr.read()!r}")
        check(window, f"no maximised window titled {TITLE!r} is the work area {shell.area} "
                      f"within {x11.WAIT_SECONDS} s; the shell has {shell.windows(TITLE)}")
        return f"the window is maximised to the work area below the top bar, {shell.area}"
    return check_window


def check_quiet_run(desktop, shell, executable, programs, environment, folder, fps):
    game = check_playing(desktop, executable, programs, environment, folder, fps,
                         window_covers_work_area(shell))
    errors = game.stderr.read()
    check(errors == "", f"the game wrote on standard error: {errors!r}")
    passed(desktop.output_scale, 6, "nothing on standard error")


def message_window(shell, game):
    """The game's message window as the shell has it, True once the game has ended, or None."""
    windows = [window for window in shell.windows(TITLE) if not window["maximized"]]
    return windows[0] if windows else game.poll() is not None or None


def check_message_window(desktop, shell, executable, environment):
    """kwin_test's missing-picture check, where mutter put the window on whole device pixels.
    Elsewhere (it places the window itself, and at 1.5 an odd unit is half a device pixel) the
    window shows smoothed and cannot be read glyph by glyph: the game must still show it, end
    with status 1 on Escape and name the file first on standard error."""
    with tempfile.TemporaryDirectory(prefix="quorvel-without-a-ball-map-") as folder:
        game = x11.start_without_picture(executable, folder, environment)
        window = wait_for(lambda: message_window(shell, game))
        if not isinstance(window, dict):
            raise CheckFailed(f"no message window came up: {shell.windows(TITLE)}")
        corner = [v * desktop.output_scale / shell.stage_per_unit for v in window["frame"][:2]]
        if all(v.denominator == 1 for v in corner):
            game.kill()
            game.wait()
            check(wait_for(lambda: message_window(shell, game) is True),
                  f"the ended game's message window stayed: {shell.windows(TITLE)}")
            check_missing_picture(desktop, executable, environment, 7)
            return
        print(f"# mutter placed the message window at {window['frame'][:2]} units, off the "
              f"device pixels: not read glyph by glyph", flush=True)
        desktop.tap("Escape")
        errors = x11.check_stopped_by_missing_picture(game, "missing picture", "Escape")
        first = errors.splitlines()[0]
        check(str(Path(folder) / "images" / "BallMap.bmp") in first,
              f"the first line on standard error does not name the file: {errors!r}")
    passed(desktop.output_scale, 7, "a missing picture: the game's own window came up, closes on "
                                    "Escape, status 1, the file named first on standard error")


# The shell's paints, counted from the first evaluation on.
PAINTS = """
if (!global._quorvelPaints) {
  global._quorvelPaints = {count: 0};
  global.stage.connect('after-paint', () => global._quorvelPaints.count++);
}
global._quorvelPaints.count"""
UNCAPPED_SECONDS = 4
# A window the shell has not painted yet gets no callbacks: the game then commits ten frames a
# second at most.
UNANSWERED_FRAMES_A_SECOND = 10


def check_uncapped(desktop, shell, executable, environment):
    first = shell.eval(PAINTS)
    started = time.monotonic()
    game = x11.start_game(executable, env=dict(environment, QUORVEL_DEBUG_PRESENT="1"))
    window_covers_work_area(shell)(game)
    time.sleep(UNCAPPED_SECONDS)
    desktop.tap("Escape")
    status = x11.exit_status_within(game, x11.WAIT_SECONDS)
    seconds = time.monotonic() - started
    paints = shell.eval(PAINTS) - first
    told = game.stderr.read()
    counts = re.search(r"present: (\d+) presented", told)
    check(status == 0 and counts, f"uncapped: the game ended with {status}: {told!r}")
    presented = int(counts.group(1))
    what = f"{presented} frames committed and {paints} painted by the shell in {seconds:.1f} s"
    # Each paint answers one commit; its callback may come after the next paint has begun.
    check(paints > 0 and presented <= 2 * paints + UNANSWERED_FRAMES_A_SECOND * seconds,
          f"uncapped: {what}")
    passed(desktop.output_scale, 8, f"uncapped: {what}")


def run_at_scale(scale, size, fps, options, programs, folder):
    """The checks at one monitor scale, in a shell of their own."""
    environment = dict(os.environ, SDL_VIDEODRIVER="wayland")
    if options.sdl_library_path:
        environment["LD_LIBRARY_PATH"] = str(Path(options.sdl_library_path).resolve())
    with GnomeShell(size, scale, block=int(scale)) as shell, shell.fake_input() as seat:
        desktop = GnomeDesktop(shell, seat, scale)
        environment = shell.client_environment(environment)
        x11.attempt(guarded(check_quiet_run, GnomeError), desktop, shell, options.quorvel,
                    programs, environment, folder, fps)
        shell.check_running()
        x11.attempt(guarded(check_message_window, GnomeError), desktop, shell,
                    options.quorvel, environment)
        shell.check_running()
        if scale == 1:
            x11.attempt(guarded(check_uncapped, GnomeError), desktop, shell, options.quorvel,
                        environment)
            shell.check_running()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel", type=Path)
    parser.add_argument("replay", type=Path)
    parser.add_argument("--sdl-library-path", metavar="DIR")
    options = parser.parse_args()
    options.quorvel = options.quorvel.resolve()
    programs = Programs(str(options.quorvel), str(options.replay.resolve()), None)
    return run_scales(SCREENS, lambda screen, folder: run_at_scale(*screen, options, programs,
                                                                   folder),
                      missing_tools(), GnomeError, "quorvel-gnome-test-")


if __name__ == "__main__":
    sys.exit(main())
