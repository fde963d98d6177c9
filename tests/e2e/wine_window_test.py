#!/usr/bin/env python3
"""Runs the Windows build of the game under Wine in a private X server and checks what a
player would see and do, as window_test.py does for the Linux build, with its helpers.

Usage: wine_window_test.py QUORVEL_EXE [--wine LOADER]   (default /usr/lib/wine/wine64)

The checks, each reported on its own line:
  1 the window: titled "Quorvel", undecorated, covering the screen, kept out of the taskbar
  2 the crosshair 100 pixels ahead of the centre, "FPS: N" with N > 0 at the top left
  3 holding E scrolls the backdrop left under the ball; released, the picture comes to rest
  4 the pointer left of centre turns the crosshair round the ball
  5 Escape, and a close request from the window system, end the game with status 0
  6 a missing picture shows a message box and ends the game with a non-zero status

Wine runs in a prefix of its own, made at the start and removed at the end together with
every Wine process that ran in it. Nothing is timed: each check polls the screen for what it
expects to see.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as shared  # noqa: E402  the X server, windows, screenshots and checks

from window_test import (CENTRE_X, CENTRE_Y, AIM_DISTANCE, CLEAR_SHIFT, GLYPH_HEIGHT,  # noqa: E402
                         SCREEN_HEIGHT, SCREEN_WIDTH, STRIP_ROWS, CheckFailed, check, passed)

WINE_START_SECONDS = 60  # the first start of a prefix takes about 8 s here
STEP_SECONDS = 15        # for anything the game does in answer to input

wine_environment = {}


# ---------------------------------------------------------------- Wine

def wine_server(loader):
    return Path(loader).with_name("wineserver")


def make_prefix(loader, prefix):
    wine_environment.update(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")  # no offers to install them
    boot = shared.start([loader, "wineboot", "--init"], env=wine_environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(shared.exit_status_within(boot, WINE_START_SECONDS) is not None,
          f"Wine did not make its prefix within {WINE_START_SECONDS} s")
    subprocess.run([wine_server(loader), "-w"], env=wine_environment, timeout=WINE_START_SECONDS)


def end_prefix(loader):
    """Ends every process of the prefix, its server last."""
    if wine_environment:
        subprocess.run([wine_server(loader), "-k"], env=wine_environment,
                       stderr=subprocess.DEVNULL)
        subprocess.run([wine_server(loader), "-w"], env=wine_environment, timeout=30)


def start_game(loader, executable):
    return shared.start([loader, str(executable)], cwd=executable.parent, env=wine_environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


# ---------------------------------------------------------------- windows and pixels

def shown_quorvel_windows():
    """(id, geometry) of every viewable window titled "Quorvel"."""
    return [(window, shared.geometry(window)) for window in shared.windows_named("Quorvel")
            if shared.is_viewable(window)]


def game_window():
    """Wine shows message boxes untyped; the game's window is the one covering the screen."""
    for window, where in shown_quorvel_windows():
        if where[2:] == (SCREEN_WIDTH, SCREEN_HEIGHT):
            return window
    return None


def message_box():
    for window, where in shown_quorvel_windows():
        if where[2:] != (SCREEN_WIDTH, SCREEN_HEIGHT):
            return window
    return None


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the pixels."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class StripReader:
    """Reads the rows that show the backdrop's shift straight from the X server, in a few
    milliseconds where a screenshot takes a tenth of a second: fast enough to let go of E
    soon after the backdrop has moved, however fast the game runs."""

    def __init__(self):
        c = ctypes
        self.x11 = c.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = c.c_void_p
        self.x11.XOpenDisplay.argtypes = [c.c_char_p]
        self.x11.XDefaultRootWindow.restype = c.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [c.c_void_p]
        self.x11.XGetImage.restype = c.POINTER(XImage)
        self.x11.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint,
                                       c.c_uint, c.c_ulong, c.c_int]
        self.x11.XDestroyImage.argtypes = [c.POINTER(XImage)]
        self.x11.XCloseDisplay.argtypes = [c.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        check(self.display, "cannot open the X display to read the screen")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def read(self):
        all_planes, z_pixmap = 0xFFFFFFFFFFFFFFFF, 2
        rows = {}
        for y in STRIP_ROWS:
            image = self.x11.XGetImage(self.display, self.root, 0, y, SCREEN_WIDTH, 1,
                                       all_planes, z_pixmap)
            check(image and image.contents.bits_per_pixel == 32,
                  "the X server gave no 32-bit image of the screen")
            rows[y] = ctypes.string_at(image.contents.data, SCREEN_WIDTH * 4)
            self.x11.XDestroyImage(image)
        return Strip(rows)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Strip:
    """The strip rows in the server's own pixel format, comparable with each other."""

    def __init__(self, rows):
        self.rows = rows

    def row(self, y, x_from, x_to):
        return self.rows[y][x_from * 4:x_to * 4]


def crosshair_shows_at(x, y):
    try:
        shared.check_crosshair_at(shared.Shot(), x, y, "")
        return True
    except CheckFailed:
        return False


def frames_per_second_shown(glyphs):
    match = re.fullmatch(r"FPS: (\d+)", shared.read_text(shared.Shot(), glyphs))
    return int(match.group(1)) if match and int(match.group(1)) > 0 else None


def at_rest():
    """A shot taken once the picture below the frame rate stopped changing, or None."""
    first = shared.Shot()
    second = shared.Shot()
    same = all(first.row(y, 0, SCREEN_WIDTH) == second.row(y, 0, SCREEN_WIDTH)
               for y in range(GLYPH_HEIGHT, SCREEN_HEIGHT))
    return second if same else None


# ---------------------------------------------------------------- the checks

def check_window(game):
    window = shared.wait_for(game_window, WINE_START_SECONDS)
    check(window, f"no window titled \"Quorvel\" covered the screen within "
                  f"{WINE_START_SECONDS} seconds")
    hints = shared.motif_decorations(window)
    check(hints is not None, "the window has no _MOTIF_WM_HINTS, so a window manager would "
                             "decorate it")
    flags, decorations = hints
    check(flags & 2 and decorations == 0,
          f"the window asks for decorations (_MOTIF_WM_HINTS flags {flags}, decorations "
          f"{decorations})")
    where = shared.geometry(window)
    check(where == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
          f"the window covers {where[2]}x{where[3]} at ({where[0]}, {where[1]}), not the "
          f"whole screen")
    check("_NET_WM_STATE_SKIP_TASKBAR" in shared.run("xprop", "-id", window, "_NET_WM_STATE"),
          "the window does not ask to be left out of the taskbar")
    check(game.poll() is None, f"the game ended by itself with status {game.returncode}")
    passed(1, "an undecorated window titled \"Quorvel\" covers the screen")
    return window


def hold_e_until_the_backdrop_moved(before):
    """Holds E until the strip rows show the backdrop shifted left by a tile or more, then
    lets go; returns the shift last seen."""
    reader = StripReader()
    try:
        shared.run("xdotool", "keydown", "e")
        try:
            def shifted():
                shifts = shared.backdrop_shifts(before, reader.read())
                return shifts[0] if len(shifts) == 1 and shifts[0] <= -CLEAR_SHIFT else None
            shift = shared.wait_for(shifted, STEP_SECONDS, step=0)
        finally:
            shared.run("xdotool", "keyup", "e")
        check(shift is not None, f"holding E for {STEP_SECONDS} s did not move the backdrop "
                                 f"left by {CLEAR_SHIFT} px or more")
        return shift
    finally:
        reader.close()


def check_playing(loader, executable):
    game = start_game(loader, executable)
    check_window(game)

    shared.point_at(CENTRE_X, CENTRE_Y)
    check(shared.wait_for(lambda: crosshair_shows_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y),
                          STEP_SECONDS),
          "with the pointer at the centre no crosshair showed 100 px right of the ball")
    glyphs = shared.font_glyphs()
    frames_per_second = shared.wait_for(lambda: frames_per_second_shown(glyphs), STEP_SECONDS)
    check(frames_per_second, "the top left never read \"FPS: \" and a number above 0")
    passed(2, f"the crosshair stands 100 px ahead of the centre; the top left reads "
              f"\"FPS: {frames_per_second}\"")

    centred = shared.wait_for(at_rest, STEP_SECONDS)
    check(centred, "the picture kept changing with no key held")
    strip = StripReader()
    before = strip.read()
    strip.close()
    hold_e_until_the_backdrop_moved(before)
    moved = shared.wait_for(at_rest, STEP_SECONDS)
    check(moved, "after E was released the picture kept changing")
    shift = shared.measured_shift(centred, moved, "E held")
    check(shift <= -CLEAR_SHIFT, f"holding E moved the backdrop by {shift} px")
    mask = shared.read_bmp(executable.parent / "images" / "Player_Mask.bmp")
    shared.check_ball_centred(centred, moved, shift, mask)
    passed(3, f"holding E scrolled the backdrop {-shift} px left under the ball; released, "
              "the picture rests")

    shared.point_at(CENTRE_X - 180, CENTRE_Y)
    check(shared.wait_for(lambda: crosshair_shows_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y),
                          STEP_SECONDS),
          "with the pointer 180 px left of centre no crosshair showed 100 px left of the ball")
    passed(4, "the pointer 180 px left of centre turns the crosshair to the ball's left")

    shared.run("xdotool", "key", "Escape")
    status = shared.exit_status_within(game, STEP_SECONDS)
    check(status is not None, f"Escape did not end the game within {STEP_SECONDS} s")
    check(status == 0, f"Escape ended the game with status {status}: {game.stderr.read()}")
    passed(5, "Escape ends the game with status 0")


def check_close_request(loader, executable):
    game = start_game(loader, executable)
    window = shared.wait_for(game_window, WINE_START_SECONDS)
    check(window, "second run: no window titled \"Quorvel\" covered the screen")
    shared.send_close_request(window)
    status = shared.exit_status_within(game, STEP_SECONDS)
    check(status is not None, f"a close request (WM_DELETE_WINDOW) did not end the game "
                              f"within {STEP_SECONDS} s")
    check(status == 0, f"a close request ended the game with status {status}")
    passed(5, "a close request from the window system ends the game with status 0")


def check_missing_picture(loader, executable):
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / executable.name
        shutil.copy2(executable, copy)
        shutil.copytree(executable.parent / "images", Path(folder) / "images")
        (Path(folder) / "images" / "BallMap.bmp").unlink()
        game = start_game(loader, copy)
        box = shared.wait_for(lambda: message_box() or game.poll() is not None,
                              WINE_START_SECONDS)
        check(isinstance(box, str), "without BallMap.bmp no message box came up "
                                    f"(the game ended with status {game.returncode})")
        check(game.poll() is None, "the game did not wait for the message box to be closed")
        shared.run("xdotool", "windowfocus", "--sync", box)
        shared.run("xdotool", "key", "Return")
        status = shared.exit_status_within(game, STEP_SECONDS)
        check(status is not None, "the message box was closed, but the game did not end")
        errors = game.stderr.read()
        check(status != 0, "without BallMap.bmp the game ended with status 0")
        check("BallMap.bmp" in errors,
              f"without BallMap.bmp the game's error output does not name it: {errors!r}")
        passed(6, f"a missing picture shows a message box, then ends the game with status "
                  f"{status}: {errors.strip()}")


def main():
    arguments = sys.argv[1:]
    loader = "/usr/lib/wine/wine64"
    if len(arguments) == 3 and arguments[1] == "--wine":
        loader = arguments[2]
    elif len(arguments) != 1:
        sys.exit(__doc__)
    executable = Path(arguments[0]).resolve()

    def end_on_signal(number, frame):
        end_prefix(loader)
        shared.end_on_signal(number, frame)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, end_on_signal)
    prefix = Path(tempfile.mkdtemp(prefix="quorvel-wine-"))
    try:
        os.environ["DISPLAY"] = shared.start_x_server()
        make_prefix(loader, prefix)
        shared.attempt(check_playing, loader, executable)
        shared.attempt(check_close_request, loader, executable)
        shared.attempt(check_missing_picture, loader, executable)
    except CheckFailed as failure:
        shared.failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        end_prefix(loader)
        shared.end_started_processes()
        shutil.rmtree(prefix, ignore_errors=True)
    sys.exit(1 if shared.failures else 0)


if __name__ == "__main__":
    main()
