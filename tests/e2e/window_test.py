#!/usr/bin/env python3
"""Runs the game in a private X server and checks what a player would see and do.

Usage: window_test.py QUORVEL_EXECUTABLE [--keep-screenshot PATH]

The checks, each reported on its own line:
  1 the window: titled "Quorvel", undecorated, covering the screen, kept out of the taskbar
  2 the ball centred and the crosshair 100 pixels ahead of it
  3 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  4 the pointer left of centre turns the heading; E then scrolls the other way
  5 "FPS: N" with N > 0 at the top left, read glyph by glyph with the game's own font
  6 Escape, and a close request from the window system, end the game with status 0
  7 a missing picture ends the game with a message naming the file

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
CENTRE_X = SCREEN_WIDTH // 2
CENTRE_Y = SCREEN_HEIGHT // 2
AIM_DISTANCE = 100  # pixels from the ball's centre to the crosshair
BALL_SIZE = 32
GLYPH_WIDTH = 8
GLYPH_HEIGHT = 13
WHITE = b"\xff\xff\xff"

# The floor repeats every tile, so a shift is only known for sure while a wall is in view:
# E is held for about this many pixels of travel, well short of the 590 that would take the
# wall beside the ball out of view, and the frame rate the game shows sets how long that is.
TARGET_SHIFT = 150
FULL_SPEED_PIXELS_PER_FRAME = 6.25  # top speed 25, a quarter of it a frame
SETTLE_SECONDS = 0.3
CLEAR_SHIFT = 32  # a whole tile: more than any jitter could explain

# Rows compared for the backdrop's shift: below the ball and the crosshair, clear of the text.
STRIP_ROWS = (700, 800, 900, 1000)

TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick",
         "convert": "imagemagick", "xprop": "x11-utils", "xwininfo": "x11-utils"}

FONT_SOURCE = Path(__file__).resolve().parents[2] / "src" / "platform" / "font.cpp"

started = []  # every process this test started, ended by id on the way out
failures = []


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def passed(number, what):
    print(f"ok {number} - {what}", flush=True)


# ---------------------------------------------------------------- processes and the X server

def end_started_processes():
    for process in started:
        if process.poll() is None:
            os.kill(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                os.kill(process.pid, signal.SIGKILL)
                process.wait()


def end_on_signal(number, _frame):
    end_started_processes()
    sys.exit(128 + number)


def die_with_parent():
    """Ends a child together with this test, even when the test itself is killed."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def start(command, **options):
    process = subprocess.Popen(command, preexec_fn=die_with_parent, **options)
    started.append(process)
    return process


def install_missing_tools():
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if not missing:
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update"], check=True, env=env)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing],
                   check=True, env=env)


def start_x_server():
    """Starts Xvfb on a display number it picks itself and returns that display's name."""
    read_end, write_end = os.pipe()
    # -noreset: the server keeps its atoms when the last client leaves, as it does while a
    # window manager stays connected.
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
           f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
          pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    # Xvfb writes the number and its newline apart, and dies if the pipe closes in between.
    reply = b""
    while not reply.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 10)
        check(ready, "Xvfb did not start within 10 seconds")
        chunk = os.read(read_end, 16)
        check(chunk, "Xvfb ended before it reported its display number")
        reply += chunk
    os.close(read_end)
    number = reply.decode().strip()
    check(number.isdigit(), f"Xvfb reported no display number ({number!r})")
    return f":{number}"


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    check(result.returncode == 0,
          f"{' '.join(command)} failed with status {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def output_of(*command):
    """What the command printed, or "" when it failed (asked about a window just closed)."""
    return subprocess.run(command, capture_output=True, text=True).stdout


def wait_for(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(step)
    return condition()


def exit_status_within(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


# ---------------------------------------------------------------- windows

def windows_named(title):
    """Ids of the top-level windows with this title."""
    pattern = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)":')
    matches = (pattern.match(line) for line in run("xwininfo", "-root", "-children").splitlines())
    return [match.group(1) for match in matches if match and match.group(2) == title]


def is_viewable(window):
    return "IsViewable" in output_of("xwininfo", "-id", window)


def is_dialog(window):
    return "_NET_WM_WINDOW_TYPE_DIALOG" in output_of("xprop", "-id", window,
                                                     "_NET_WM_WINDOW_TYPE")


def shown_window(dialog):
    """The "Quorvel" window on screen, the game's or (dialog) a message box's, or None."""
    for window in windows_named("Quorvel"):
        if is_viewable(window) and is_dialog(window) == dialog:
            return window
    return None


def game_window():
    return shown_window(dialog=False)


def message_box():
    return shown_window(dialog=True)


def motif_decorations(window):
    """(flags, decorations) of the window's _MOTIF_WM_HINTS, or None without the hint."""
    output = run("xprop", "-id", window, "_MOTIF_WM_HINTS")
    values = [int(value, 0) for value in re.findall(r"0x[0-9a-f]+|\d+", output.split("=")[-1])]
    if "=" not in output or len(values) < 3:
        return None
    return values[0], values[2]


def geometry(window):
    info = run("xwininfo", "-id", window)
    def field(name):
        return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


def send_close_request(window):
    """Sends WM_DELETE_WINDOW as a window manager does when the user closes a window."""
    c = ctypes
    x11 = c.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = c.c_void_p
    x11.XOpenDisplay.argtypes = [c.c_char_p]
    x11.XInternAtom.restype = c.c_ulong
    x11.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
    x11.XCloseDisplay.argtypes = [c.c_void_p]

    class ClientMessage(c.Structure):
        _fields_ = [("type", c.c_int), ("serial", c.c_ulong), ("send_event", c.c_int),
                    ("display", c.c_void_p), ("window", c.c_ulong),
                    ("message_type", c.c_ulong), ("format", c.c_int), ("data", c.c_long * 5)]

    class XEvent(c.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", c.c_long * 24)]

    x11.XSendEvent.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_long, c.POINTER(XEvent)]
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display to send the close request")
    client_message = 33
    event = XEvent()
    event.xclient.type = client_message
    event.xclient.window = int(window, 16)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window, 16), 0, 0, c.byref(event))
    x11.XCloseDisplay(display)


# ---------------------------------------------------------------- screenshots

class Shot:
    """The whole screen as packed RGB bytes."""

    def __init__(self):
        self.data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                                   check=True, capture_output=True).stdout
        check(len(self.data) == SCREEN_WIDTH * SCREEN_HEIGHT * 3,
              f"screenshot has {len(self.data)} bytes, not {SCREEN_WIDTH}x{SCREEN_HEIGHT} RGB")

    def pixel(self, x, y):
        offset = (y * SCREEN_WIDTH + x) * 3
        return self.data[offset:offset + 3]

    def row(self, y, x_from, x_to):
        start_offset = (y * SCREEN_WIDTH + x_from) * 3
        return self.data[start_offset:start_offset + (x_to - x_from) * 3]

    def save_png(self, path):
        subprocess.run(["convert", "-size", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}", "-depth", "8",
                        "rgb:-", f"png:{path}"], input=self.data, check=True)


def differing_pixels(first, second, skip):
    """Coordinates where two shots differ, outside the rectangle skip = (x0, y0, x1, y1)."""
    different = []
    for y in range(SCREEN_HEIGHT):
        if first.row(y, 0, SCREEN_WIDTH) == second.row(y, 0, SCREEN_WIDTH):
            continue
        for x in range(SCREEN_WIDTH):
            inside_skip = skip[0] <= x < skip[2] and skip[1] <= y < skip[3]
            if not inside_skip and first.pixel(x, y) != second.pixel(x, y):
                different.append((x, y))
    return different


def backdrop_shifts(before, after, rows=STRIP_ROWS, limit=SCREEN_WIDTH - 256):
    """Every s, in pixels to the right, for which after[x] == before[x - s] exactly along the
    rows, over an overlap of at least 256 pixels. The game copies pixels unscaled, so the
    backdrop that scrolled matches to the bit."""
    shifts = []
    for s in range(-limit, limit + 1):
        x_from, x_to = max(0, s), min(SCREEN_WIDTH, SCREEN_WIDTH + s)
        if all(after.row(y, x_from, x_to) == before.row(y, x_from - s, x_to - s) for y in rows):
            shifts.append(s)
    return shifts


def measured_shift(before, after, what):
    shifts = backdrop_shifts(before, after)
    check(shifts, f"{what}: no horizontal shift maps the backdrop rows {STRIP_ROWS} of one "
                  "screenshot onto the other")
    check(len(shifts) == 1, f"{what}: the backdrop shift is ambiguous ({shifts[:8]} px): "
                            "it moved so far that no wall stayed in view")
    return shifts[0]


def white_pixels_near(shot, centre_x, centre_y, radius=5):
    return [(x, y)
            for y in range(centre_y - radius, centre_y + radius + 1)
            for x in range(centre_x - radius, centre_x + radius + 1)
            if shot.pixel(x, y) == WHITE]


def check_crosshair_at(shot, x, y, what):
    marks = white_pixels_near(shot, x, y)
    check(len(marks) >= 5, f"{what}: no white crosshair at ({x}, {y}); "
                           f"{len(marks)} white pixels within 5 px")
    mean_x = sum(mark[0] for mark in marks) / len(marks)
    mean_y = sum(mark[1] for mark in marks) / len(marks)
    check(abs(mean_x - x) <= 1.5 and abs(mean_y - y) <= 1.5,
          f"{what}: crosshair centred at ({mean_x:.1f}, {mean_y:.1f}), not ({x}, {y})")


# ---------------------------------------------------------------- the game's own files

def read_bmp(path):
    """A BMP of 24 or 32 bits per pixel as rows of (r, g, b), top row first."""
    data = path.read_bytes()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    bits = int.from_bytes(data[28:30], "little")
    check(bits in (24, 32), f"{path}: {bits} bits per pixel; the test reads 24 or 32")
    step = bits // 8
    stride = (width * step + 3) // 4 * 4
    rows = []
    for row in range(abs(height)):
        stored = abs(height) - 1 - row if height > 0 else row
        base = offset + stored * stride
        rows.append([(data[base + x * step + 2], data[base + x * step + 1], data[base + x * step])
                     for x in range(width)])
    return rows


def font_glyphs():
    """The glyphs of the game's font, as sets of inked (x, y), by character."""
    source = FONT_SOURCE.read_text()
    glyphs = {}
    art = r"\{'(\\?.)', R\"\(\n((?:[.#]{8}\n){13})\)\"\}"
    for code, rows in re.findall(art, source):
        ink = {(x, y) for y, line in enumerate(rows.splitlines())
               for x, cell in enumerate(line) if cell == "#"}
        glyphs[code.replace("\\", "")] = ink
    check(len(glyphs) > 90, f"{FONT_SOURCE}: found {len(glyphs)} glyphs, expected the "
                            "printable ASCII set")
    return glyphs


def read_text(shot, glyphs, cells=12):
    """The white text at the top left, one character per 8-pixel cell, until a blank."""
    text = ""
    for cell in range(cells):
        ink = {(x, y) for y in range(GLYPH_HEIGHT) for x in range(GLYPH_WIDTH)
               if shot.pixel(cell * GLYPH_WIDTH + x, y) == WHITE}
        matches = [code for code, glyph in glyphs.items() if glyph == ink]
        if not matches:
            return text + "?"
        text += matches[0]
    return text.rstrip()


# ---------------------------------------------------------------- the checks

def hold_seconds(frames_per_second):
    frames = TARGET_SHIFT / FULL_SPEED_PIXELS_PER_FRAME
    # No floor worth speaking of: at thousands of frames a second even a tenth of a second
    # would carry the ball past the point where a wall stays in view.
    return min(3.0, max(0.005, frames / frames_per_second))


def hold_key(key, seconds):
    # One xdotool run, so that starting processes adds nothing to the time held.
    run("xdotool", "keydown", key, "sleep", str(seconds), "keyup", key)


def point_at(x, y):
    # From elsewhere first, so the pointer really moves and the game hears about it.
    run("xdotool", "mousemove", str(x + 7), str(y + 7))
    run("xdotool", "mousemove", str(x), str(y))
    time.sleep(SETTLE_SECONDS)


def start_game(executable):
    return start([str(executable)], cwd=executable.parent, stderr=subprocess.PIPE, text=True)


def check_window(game):
    window = wait_for(game_window, 5)
    check(window, "no window titled \"Quorvel\" appeared within 5 seconds")
    hints = motif_decorations(window)
    check(hints is not None, "the window has no _MOTIF_WM_HINTS, so a window manager would "
                             "decorate it")
    flags, decorations = hints
    check(flags & 2 and decorations == 0,
          f"the window asks for decorations (_MOTIF_WM_HINTS flags {flags}, decorations "
          f"{decorations})")
    where = geometry(window)
    check(where == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
          f"the window covers {where[2]}x{where[3]} at ({where[0]}, {where[1]}), not the "
          f"whole {SCREEN_WIDTH}x{SCREEN_HEIGHT} screen")
    check("_NET_WM_STATE_SKIP_TASKBAR" in run("xprop", "-id", window, "_NET_WM_STATE"),
          "the window does not ask to be left out of the taskbar")
    time.sleep(1)
    check(game.poll() is None, f"the game ended by itself with status {game.returncode}")
    passed(1, "an undecorated window titled \"Quorvel\" covers the screen and stays")
    return window


def check_ball_centred(before, after, shift, mask):
    """The ball's disc shows at the centre in both shots, the backdrop around it unchanged."""
    left, top = CENTRE_X - BALL_SIZE // 2, CENTRE_Y - BALL_SIZE // 2
    disc_differs = corner_matches = disc = corners = 0
    for y in range(BALL_SIZE):
        for x in range(BALL_SIZE):
            here = before.pixel(left + x, top + y)
            backdrop = after.pixel(left + x + shift, top + y)
            if mask[y][x] == (0, 0, 0):
                disc += 1
                disc_differs += here != backdrop
            else:
                corners += 1
                corner_matches += here == backdrop
    check(disc_differs >= 0.9 * disc,
          f"no ball at the centre: only {disc_differs} of {disc} pixels of the ball's disc at "
          f"({left}, {top}) differ from the backdrop that scrolled away from there")
    check(corner_matches >= 0.9 * corners,
          f"the ball is not where its mask says: only {corner_matches} of {corners} pixels "
          "around the disc show the backdrop")


def check_playing(executable, keep_screenshot):
    game = start_game(executable)
    check_window(game)

    point_at(CENTRE_X, CENTRE_Y)
    time.sleep(1.5)  # the count shows after the first full second of frames
    centred = Shot()
    check_crosshair_at(centred, CENTRE_X + AIM_DISTANCE, CENTRE_Y,
                       "pointer at the horizontal centre")

    text = read_text(centred, font_glyphs())
    match = re.fullmatch(r"FPS: (\d+)", text)
    check(match, f"the top left reads {text!r}, not \"FPS: \" and a number")
    frames_per_second = int(match.group(1))
    check(frames_per_second > 0, f"the frame count reads {text!r}")
    # The faster of two counts a second apart: holding E too briefly only moves the ball
    # less, holding it too long can carry it past the walls that make its shift measurable.
    time.sleep(1.1)
    later = re.fullmatch(r"FPS: (\d+)", read_text(Shot(), font_glyphs()))
    if later:
        frames_per_second = max(frames_per_second, int(later.group(1)))
    hold = hold_seconds(frames_per_second)
    # Released, the ball slows to a stop within five frames; give it fifteen.
    settle = max(SETTLE_SECONDS, 15 / frames_per_second)
    fps_width = len(text) * GLYPH_WIDTH
    passed(5, f"the top left reads {text!r}")

    hold_key("e", hold)
    time.sleep(settle)
    moved = Shot()
    shift = measured_shift(centred, moved, "E held")
    check(shift <= -CLEAR_SHIFT,
          f"holding E moved the backdrop by {shift} px; expected left by {CLEAR_SHIFT} or more")
    time.sleep(settle)
    rested = Shot()
    text_area = (0, 0, max(fps_width, 12 * GLYPH_WIDTH), GLYPH_HEIGHT)
    still_moving = differing_pixels(moved, rested, text_area)
    check(not still_moving, f"after E was released the picture still changes at "
                            f"{len(still_moving)} pixels, e.g. {still_moving[:3]}")
    passed(3, f"holding E scrolled the backdrop {-shift} px left; released, the ball rests")
    if keep_screenshot:
        moved.save_png(keep_screenshot)

    mask = read_bmp(executable.parent / "images" / "Player_Mask.bmp")
    check_ball_centred(centred, moved, shift, mask)
    passed(2, "the ball is centred and the crosshair 100 px ahead of it")

    point_at(CENTRE_X - 90, CENTRE_Y)
    check_crosshair_at(Shot(), CENTRE_X, CENTRE_Y - AIM_DISTANCE, "pointer 90 px left")
    point_at(CENTRE_X - 180, CENTRE_Y)
    turned = Shot()
    check_crosshair_at(turned, CENTRE_X - AIM_DISTANCE, CENTRE_Y, "pointer 180 px left")
    check(len(white_pixels_near(turned, CENTRE_X + AIM_DISTANCE, CENTRE_Y)) == 0,
          "pointer 180 px left: the crosshair still shows right of the ball")
    hold_key("e", hold)
    time.sleep(settle)
    back_shift = measured_shift(turned, Shot(), "E held, heading turned")
    check(back_shift >= CLEAR_SHIFT,
          f"with the heading turned, E moved the backdrop by {back_shift} px; expected right "
          f"by {CLEAR_SHIFT} or more")
    passed(4, f"the pointer turns the crosshair round the ball; E then scrolled "
              f"{back_shift} px right")

    run("xdotool", "key", "Escape")
    status = exit_status_within(game, 1)
    check(status is not None, "Escape did not end the game within 1 second")
    check(status == 0, f"Escape ended the game with status {status}: {game.stderr.read()}")
    passed(6, "Escape ends the game with status 0")


def check_close_request(executable):
    game = start_game(executable)
    window = wait_for(game_window, 5)
    check(window, "second run: no window titled \"Quorvel\" appeared within 5 seconds")
    time.sleep(0.5)
    send_close_request(window)
    status = exit_status_within(game, 1)
    check(status is not None, "a close request (WM_DELETE_WINDOW) did not end the game "
                              "within 1 second")
    check(status == 0, f"a close request ended the game with status {status}")
    passed(6, "a close request from the window system ends the game with status 0")


def check_missing_picture(executable):
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / executable.name
        shutil.copy2(executable, copy)
        shutil.copytree(executable.parent / "images", Path(folder) / "images")
        (Path(folder) / "images" / "BallMap.bmp").unlink()
        began = time.monotonic()
        game = start_game(copy)
        box = wait_for(lambda: message_box() or game.poll() is not None, 2)
        box_seen = isinstance(box, str)
        if box_seen:
            run("xdotool", "windowfocus", box)
            run("xdotool", "key", "Return")
        status = exit_status_within(game, max(0.0, 2 - (time.monotonic() - began)))
        check(status is not None, "without BallMap.bmp the game was still running after 2 s")
        errors = game.stderr.read()
        check(status != 0, "without BallMap.bmp the game ended with status 0")
        check("BallMap.bmp" in errors,
              f"without BallMap.bmp the game's error output does not name it: {errors!r}")
        check(box_seen, "without BallMap.bmp no message box came up on the display")
        passed(7, f"a missing picture ends the game with status {status}: {errors.strip()}")


def attempt(check_function, *arguments):
    """Runs one group of checks, then ends whatever it started and left running."""
    already_started = len(started)
    try:
        check_function(*arguments)
    except CheckFailed as failure:
        print(f"FAIL - {failure}", flush=True)
        failures.append(str(failure))
    finally:
        for process in started[already_started:]:
            if process.poll() is None:
                process.kill()
                process.wait()


def main():
    arguments = sys.argv[1:]
    if len(arguments) not in (1, 3) or (len(arguments) == 3 and arguments[1] != "--keep-screenshot"):
        sys.exit(__doc__)
    executable = Path(arguments[0]).resolve()
    keep_screenshot = arguments[2] if len(arguments) == 3 else None

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, end_on_signal)
    try:
        install_missing_tools()
        os.environ["DISPLAY"] = start_x_server()
        # The private X server, even where a Wayland session would be SDL's choice.
        os.environ["SDL_VIDEODRIVER"] = "x11"
        # A window manager makes this atom; SDL writes the borderless hint only once it exists.
        run("xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32c", "-set", "_MOTIF_WM_HINTS", "0")
        attempt(check_playing, executable, keep_screenshot)
        attempt(check_close_request, executable)
        attempt(check_missing_picture, executable)
    except CheckFailed as failure:
        failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        end_started_processes()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
