#!/usr/bin/env python3
"""Runs the game in a private X server and checks what a player would see and do.

Usage: window_test.py QUORVEL_EXECUTABLE [--keep-screenshot PATH] [--busy-loops N]
                      [--sdl-library-path DIR] [--replay QUORVEL_REPLAY]

The checks, each reported on its own line:
  1 the window: titled "Quorvel", undecorated, covering the screen, kept out of the taskbar
  2 the ball centred and the crosshair 100 pixels ahead of it
  3 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  4 the pointer left of centre turns the heading; E then scrolls the other way
  5 "FPS: N" with N > 0 at the top left, read glyph by glyph with the game's own font
  6 Escape, and a close request from the window system, end the game with status 0
  7 a missing picture ends the game with status 1 and a message naming the file, shown in
    SDL's message box on an X server with core fonts, and in the game's own window, read
    glyph by glyph, on one without them; SDL 3 draws its box with the server's built-in
    font, so under sdl2-compat the box shows on both
  8 with --max-fps 30 the frame rate never reads more than two above the cap: the count takes
    in the pass before the measured second, which runs from a pass to the first pass whose
    whole-millisecond clock reads 1000 more, so a reading a fraction of a millisecond late at
    its start lets one more pass in
  9 with --sdl-library-path DIR, a folder of sdl2-compat and SDL 3 (scripts/build-sdl2-compat.sh
    prints one), the game runs on those, as on current Fedora and Arch: both are in its
    memory, and no other SDL. DIR is the game's LD_LIBRARY_PATH; the tools keep the system's.
 10 the frames go to the X server through shared memory, drawn in place, as the game tells
    with QUORVEL_DEBUG_PRESENT=1, on SDL 2 and on sdl2-compat alike
 11 with --replay, on X servers of each depth and scale of DEPTHS (30: 10 bits a channel, at
    scale 1 and 2; 16): the frame at rest is quorvel-replay's shot, in whole scale x scale
    blocks, compared at the screen's bits up to 8 a channel (each channel's top bits), and at
    scale 1, on whose screen the hold's marks are measured, holding E scrolls the backdrop;
    Escape ends the game with status 0. (Xvfb makes no screen of depth 32; its depth 24 is
    the checks above.)
 12 with --replay, under openbox beside a dock of this test's own along the top that reserves
    DOCK_HEIGHT rows with _NET_WM_STRUT_PARTIAL: the window fills the work area below it,
    and its frame is quorvel-replay's shot at that size; the dock gone, the window covers the
    screen and its frame is the shot at the screen's size; Escape ends the game with status 0

Nothing waits a time worked out from the game's speed: keys are held and the screen read
until what is expected shows. --busy-loops N runs the game pinned to one core beside N
endless loops pinned there too (2 leave it about a third of the core), to show that.

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import array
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

# The floor repeats every tile, so a shift is only known for sure while a wall is in view.
# The ball starts against the left wall; E is held until the backdrop has moved HOLD_SHIFT
# pixels. The screen is read every few milliseconds, so even at thousands of frames a second
# the ball usually stops within a few dozen pixels of the mark; past MOST_SHIFT (the test
# held back by a busy machine), it is rolled back to the wall and tried again, well before
# 590 pixels would take the wall out of view.
HOLD_SHIFT = 128
MOST_SHIFT = 400
CLEAR_SHIFT = 32  # a whole tile: more than any jitter could explain
STILL_SECONDS = 0.3  # the picture unchanged this long counts as at rest
WAIT_SECONDS = 10  # the longest wait for anything expected to show
TEXT_CELLS = 16  # the frame-rate text fits in this many characters, whatever the rate

# Rows compared for the backdrop's shift: below the ball and the crosshair, clear of the text.
STRIP_ROWS = (700, 800, 900, 1000)

# The fallback message window: its text starts this far in from its top-left corner, one
# line every LINE_HEIGHT pixels.
MESSAGE_MARGIN = 16
MESSAGE_LINE_HEIGHT = GLYPH_HEIGHT + 3
FALLBACK_REASON = "message box could not be shown"

# What the game tells with QUORVEL_DEBUG_PRESENT=1 when it draws into X11 shared memory.
PRESENT_IN_PLACE = "present: X11 shared memory, drawn in place"

TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick",
         "convert": "imagemagick", "xprop": "x11-utils", "xwininfo": "x11-utils",
         "desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream",
         "openbox": "openbox"}
FILES = {"/usr/share/fonts/X11/misc/fonts.dir": "xfonts-base"}  # X core fonts

FONT_SOURCE = Path(__file__).resolve().parents[2] / "src" / "pixels" / "font.cpp"

started = []  # every process this test started, ended by id on the way out
failures = []
busy_loops = 0  # endless loops beside the game on its one core; 0 leaves the game free
sdl_library_path = None  # the folder of sdl2-compat and SDL 3 the game runs on, if any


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


def start(command, preexec_fn=die_with_parent, **options):
    process = subprocess.Popen(command, preexec_fn=preexec_fn, **options)
    started.append(process)
    return process


def install_missing_tools():
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None} |
                     {package for path, package in FILES.items() if not Path(path).exists()})
    if not missing:
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update"], check=True, env=env)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing],
                   check=True, env=env)


def start_x_server(*options, size=(SCREEN_WIDTH, SCREEN_HEIGHT), depth=24):
    """Starts Xvfb on a display number it picks itself and returns that display's name."""
    read_end, write_end = os.pipe()
    # -noreset: the server keeps its atoms when the last client leaves, as it does while a
    # window manager stays connected.
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
           f"{size[0]}x{size[1]}x{depth}", "-nolisten", "tcp", "-noreset", *options],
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


def pinned_to_one_core():
    """Runs a child on the first core this test may use, when the run asks for load."""
    die_with_parent()
    if busy_loops:
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def start_busy_loops():
    for _ in range(busy_loops):
        start([sys.executable, "-c", "while True: pass"], preexec_fn=pinned_to_one_core)


def wait_for(condition, seconds=WAIT_SECONDS, step=0.05):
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

TREE_TRIES = 5


def window_tree(framed):
    """xwininfo's listing of the root's windows, or of the whole tree when framed. A window that
    goes while xwininfo walks the tree (a window manager's frame, a closing dock) makes it fail
    with BadWindow or BadDrawable: it is asked again."""
    command = ["xwininfo", "-root", "-tree" if framed else "-children"]
    for _ in range(TREE_TRIES):
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout
        if "Bad Window" not in result.stderr and "Bad Drawable" not in result.stderr:
            break
    check(False, f"{' '.join(command)} failed with status {result.returncode}: "
                 f"{result.stderr.strip()}")


def windows_named(title, framed=False):
    """Ids of the top-level windows with this title; framed, those a window manager has put in
    frames of its own too."""
    pattern = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)":')
    listing = window_tree(framed)
    matches = (pattern.match(line) for line in listing.splitlines())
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


class XDisplay:
    """A connection of this test's own to the X server: key events and screen rows that
    arrive at once, where starting a process for each would take milliseconds the game
    spends rolling the ball."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Image(ctypes.Structure):  # the leading fields of XImage
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                    ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                    ("blue_mask", ctypes.c_ulong)]

    def __init__(self):
        c = ctypes
        self.x11 = c.CDLL(ctypes.util.find_library("X11"))
        self.xtst = c.CDLL(ctypes.util.find_library("Xtst"))
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = c.c_void_p
        x11.XOpenDisplay.argtypes = [c.c_char_p]
        x11.XCloseDisplay.argtypes = [c.c_void_p]
        x11.XDefaultRootWindow.restype = c.c_ulong
        x11.XDefaultRootWindow.argtypes = [c.c_void_p]
        x11.XInternAtom.restype = c.c_ulong
        x11.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
        x11.XSendEvent.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_long, c.c_void_p]
        x11.XStringToKeysym.restype = c.c_ulong
        x11.XStringToKeysym.argtypes = [c.c_char_p]
        x11.XKeysymToKeycode.restype = c.c_ubyte
        x11.XKeysymToKeycode.argtypes = [c.c_void_p, c.c_ulong]
        x11.XFlush.argtypes = [c.c_void_p]
        x11.XSync.argtypes = [c.c_void_p, c.c_int]
        x11.XGetImage.restype = c.POINTER(XDisplay.Image)
        x11.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint,
                                  c.c_ulong, c.c_int]
        x11.XDestroyImage.argtypes = [c.POINTER(XDisplay.Image)]
        x11.XCreateSimpleWindow.restype = c.c_ulong
        x11.XCreateSimpleWindow.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint,
                                            c.c_uint, c.c_uint, c.c_ulong, c.c_ulong]
        x11.XChangeProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_ulong, c.c_int,
                                        c.c_int, c.c_void_p, c.c_int]
        x11.XMapWindow.argtypes = [c.c_void_p, c.c_ulong]
        x11.XDestroyWindow.argtypes = [c.c_void_p, c.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [c.c_void_p, c.c_uint, c.c_int, c.c_ulong]
        self.display = x11.XOpenDisplay(None)
        check(self.display, "cannot open the X display")
        self.root = x11.XDefaultRootWindow(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    @staticmethod
    def point_at(x, y):
        point_at(x, y)

    @staticmethod
    def shot():
        return Shot()

    def key(self, name, down):
        """Presses (down) or releases the key with this X keysym name, at once."""
        keysym = self.x11.XStringToKeysym(name.encode())
        keycode = self.x11.XKeysymToKeycode(self.display, keysym)
        check(keycode, f"the X server has no key for {name!r}")
        self.xtst.XTestFakeKeyEvent(self.display, keycode, int(down), 0)
        self.x11.XSync(self.display, 0)

    def strip(self):
        """The screen's rows of STRIP_ROWS in the server's own pixel format, and its bytes a
        pixel: a strip that backdrop_shifts compares with another taken the same way."""
        # One request for all the rows, so that they come from one frame.
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        top, height = STRIP_ROWS[0], STRIP_ROWS[-1] - STRIP_ROWS[0] + 1
        image = self.x11.XGetImage(self.display, self.root, 0, top, SCREEN_WIDTH, height,
                                   all_planes, z_pixmap)
        check(image, "cannot read the screen")
        row_bytes = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, row_bytes * height)
        self.x11.XDestroyImage(image)
        rows = [data[(y - top) * row_bytes:(y - top + 1) * row_bytes] for y in STRIP_ROWS]
        return rows, row_bytes // SCREEN_WIDTH

    def pixel_words(self):
        """The whole screen as rows of pixel words (arrays) in the server's own format, and
        its red, green and blue masks."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT,
                                   all_planes, z_pixmap)
        check(image, "cannot read the screen")
        found = image.contents
        data = ctypes.string_at(found.data, found.bytes_per_line * SCREEN_HEIGHT)
        typecode = {16: "H", 32: "I"}[found.bits_per_pixel]
        rows = [array.array(typecode, data[y * found.bytes_per_line:
                                          y * found.bytes_per_line + SCREEN_WIDTH *
                                          found.bits_per_pixel // 8])
                for y in range(SCREEN_HEIGHT)]
        masks = (found.red_mask, found.green_mask, found.blue_mask)
        self.x11.XDestroyImage(image)
        return rows, masks

    def dock(self, height):
        """Maps a dock along the top of the screen, height rows deep, that reserves them with
        _NET_WM_STRUT_PARTIAL (and the older _NET_WM_STRUT), as a desktop's panel does, and
        returns its window."""
        x11 = self.x11
        window = x11.XCreateSimpleWindow(self.display, self.root, 0, 0, SCREEN_WIDTH, height,
                                         0, 0, 0x336699)
        def set_longs(name, kind, values):
            longs = (ctypes.c_long * len(values))(*values)
            x11.XChangeProperty(self.display, window, x11.XInternAtom(self.display, name, 0),
                                x11.XInternAtom(self.display, kind, 0), 32, 0, longs,
                                len(values))
        dock = x11.XInternAtom(self.display, b"_NET_WM_WINDOW_TYPE_DOCK", 0)
        set_longs(b"_NET_WM_WINDOW_TYPE", b"ATOM", [dock])
        # Placed by its user (USPosition, USSize): a window manager leaves it where it is.
        set_longs(b"WM_NORMAL_HINTS", b"WM_SIZE_HINTS", [1 | 2, 0, 0, SCREEN_WIDTH, height] +
                  [0] * 13)
        # left, right, top, bottom, then each edge's first and last pixel along it.
        set_longs(b"_NET_WM_STRUT_PARTIAL", b"CARDINAL",
                  [0, 0, height, 0, 0, 0, 0, 0, 0, SCREEN_WIDTH - 1, 0, 0])
        set_longs(b"_NET_WM_STRUT", b"CARDINAL", [0, 0, height, 0])
        x11.XMapWindow(self.display, window)
        x11.XSync(self.display, 0)
        return window

    def destroy(self, window):
        self.x11.XDestroyWindow(self.display, window)
        self.x11.XSync(self.display, 0)

    def send_close_request(self, window):
        """Sends WM_DELETE_WINDOW as a window manager does when the user closes a window."""
        client_message = 33
        event = (ctypes.c_long * 24)()
        message = XDisplay.ClientMessage.from_buffer(event)
        message.type = client_message
        message.window = int(window, 16)
        message.message_type = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.display, int(window, 16), 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)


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


def strip_of(shot):
    """The rows of STRIP_ROWS in a shot, 3 bytes a pixel."""
    return [shot.row(y, 0, SCREEN_WIDTH) for y in STRIP_ROWS], 3


def backdrop_shifts(before, after, limit=SCREEN_WIDTH - 256):
    """Every s, in pixels to the right, for which after[x] == before[x - s] exactly along two
    strips (rows, bytes a pixel) of the same rows, over an overlap of at least 256 pixels. The
    game copies pixels unscaled, so the backdrop that scrolled matches to the bit."""
    (before_rows, size), (after_rows, _) = before, after
    before_rows = [memoryview(row) for row in before_rows]
    after_rows = [memoryview(row) for row in after_rows]
    shifts = []
    for s in range(-limit, limit + 1):
        x_from, x_to = max(0, s), min(SCREEN_WIDTH, SCREEN_WIDTH + s)
        if all(after_row[x_from * size:x_to * size] ==
               before_row[(x_from - s) * size:(x_to - s) * size]
               for before_row, after_row in zip(before_rows, after_rows)):
            shifts.append(s)
    return shifts


def measured_shift(before, after, what):
    shifts = backdrop_shifts(strip_of(before), strip_of(after))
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


def read_line(shot, glyphs, x, y, cells):
    """The white text of one line from (x, y), one character per 8-pixel cell, ending at
    the first cell that is no glyph ("?" marks it) or after cells characters."""
    text = ""
    for cell in range(cells):
        ink = {(dx, dy) for dy in range(GLYPH_HEIGHT) for dx in range(GLYPH_WIDTH)
               if shot.pixel(x + cell * GLYPH_WIDTH + dx, y + dy) == WHITE}
        matches = [code for code, glyph in glyphs.items() if glyph == ink]
        if not matches:
            return text + "?"
        text += matches[0]
    return text.rstrip()


def read_text(shot, glyphs):
    """The white text at the top left."""
    return read_line(shot, glyphs, 0, 0, TEXT_CELLS)


# ---------------------------------------------------------------- the checks

def point_at(x, y):
    # From elsewhere first, so the pointer really moves and the game hears about it.
    run("xdotool", "mousemove", str(x + 7), str(y + 7))
    run("xdotool", "mousemove", str(x), str(y))


def shot_with_crosshair_at(x, y, what, take_shot=Shot):
    """The first screenshot with the crosshair at (x, y); fails after WAIT_SECONDS."""
    def crosshair_shown():
        shot = take_shot()
        return shot if len(white_pixels_near(shot, x, y)) >= 5 else None
    shot = wait_for(crosshair_shown) or take_shot()
    check_crosshair_at(shot, x, y, what)
    return shot


def hold_e_until(xdisplay, arrived, what):
    """Holds E, reading the backdrop's rows, until arrived(rows) answers True (far enough) or
    False (too far), then releases it and returns the answer. None means go on."""
    xdisplay.key("e", down=True)
    try:
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            answer = arrived(xdisplay.strip())
            if answer is not None:
                return answer
    finally:
        xdisplay.key("e", down=False)
    raise CheckFailed(f"{what}: E held for {WAIT_SECONDS} s did not move the ball far enough")


def moved_at_least(before, far_enough):
    """True once the backdrop has moved far_enough pixels from before, a known shift; False
    once it moved past MOST_SHIFT, or so far that no wall stayed in view to tell the shift."""
    def arrived(now):
        shifts = backdrop_shifts(before, now)
        if len(shifts) > 1 or (shifts and abs(shifts[0]) > MOST_SHIFT):
            return False
        return True if shifts and abs(shifts[0]) >= far_enough else None
    return arrived


def hold_e_from_the_wall(xdisplay, what):
    """Rolls the ball from the left wall, where it starts, until the backdrop has moved
    HOLD_SHIFT pixels. Should the screen be read too late (a busy machine can hold this test
    back for a tenth of a second), it rolls the ball back against the wall and tries again.
    xdisplay is the desktop: its keys, strips, pointer and shots (XDisplay here)."""
    start = xdisplay.strip()
    for _ in range(3):
        if hold_e_until(xdisplay, moved_at_least(start, HOLD_SHIFT), what):
            return
        print(f"# {what}: the screen was read too late; back to the wall to try again",
              flush=True)
        wait_until_still(xdisplay.strip, what)
        xdisplay.point_at(CENTRE_X - 180, CENTRE_Y)
        shot_with_crosshair_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y, f"{what}, turning back",
                               xdisplay.shot)
        hold_e_until(xdisplay, lambda now: True if now == start else None,
                     f"{what}, rolling back to the wall")
        wait_until_still(xdisplay.strip, f"{what}, rolling back to the wall")
        xdisplay.point_at(CENTRE_X, CENTRE_Y)
        shot_with_crosshair_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y, f"{what}, facing right again",
                               xdisplay.shot)
    raise CheckFailed(f"{what}: three times the backdrop moved more than {MOST_SHIFT} px "
                      "between two readings")


def rolled_left_by_e(desktop, centred):
    """Holds E from the wall, lets go and waits until the picture rests: the resting screen and
    the backdrop's shift from centred, which must be left by a whole tile or more. desktop as
    for hold_e_from_the_wall."""
    hold_e_from_the_wall(desktop, "E held")
    wait_until_still(desktop.strip, "E held")
    moved = desktop.shot()
    shift = measured_shift(centred, moved, "E held")
    check(shift <= -CLEAR_SHIFT,
          f"holding E moved the backdrop by {shift} px; expected left by {CLEAR_SHIFT} or more")
    return moved, shift


def wait_until_still(read_strip, what, seconds=WAIT_SECONDS):
    """Waits until the backdrop's rows, as read_strip() gives them, have stayed unchanged for
    STILL_SECONDS."""
    last, since = read_strip(), time.monotonic()
    deadline = since + seconds
    while time.monotonic() - since < STILL_SECONDS:
        check(time.monotonic() < deadline,
              f"{what}: the backdrop was still moving {seconds} s after E was released")
        time.sleep(0.02)
        now = read_strip()
        if now != last:
            last, since = now, time.monotonic()


def game_environment(env=None, **variables):
    """env (this test's own environment if None) with these variables, and the SDL of
    --sdl-library-path when one is given; None for this test's own unchanged."""
    if sdl_library_path is not None:
        variables["LD_LIBRARY_PATH"] = str(sdl_library_path)
    if env is None and not variables:
        return None
    return dict(os.environ if env is None else env, **variables)


def start_game(executable, *arguments, env=None, **variables):
    return start([str(executable), *arguments], cwd=executable.parent, stderr=subprocess.PIPE,
                 text=True, env=game_environment(env, **variables), preexec_fn=pinned_to_one_core)


def mapped_sdl_libraries(process):
    """The real paths of the SDL libraries in the process's memory."""
    paths = set()
    for line in Path(f"/proc/{process.pid}/maps").read_text().splitlines():
        fields = line.split(maxsplit=5)
        if len(fields) == 6 and Path(fields[5]).name.startswith("libSDL"):
            paths.add(Path(fields[5]).resolve())
    return paths


def check_sdl_library_path(game):
    """The game runs on the sdl2-compat and SDL 3 of --sdl-library-path, and on no other SDL:
    an LD_LIBRARY_PATH that missed would leave the system's SDL 2 under every other check."""
    mapped = mapped_sdl_libraries(game)
    folder = sdl_library_path
    names = sorted(path.name for path in mapped)
    check(all(path.parent == folder for path in mapped),
          f"the game maps SDL libraries from outside {folder}: {sorted(map(str, mapped))}")
    for library in ("libSDL2-2.0.so", "libSDL3.so"):
        check(any(name.startswith(library) for name in names),
              f"the game runs without {library} from {folder}; it maps {names}")
    passed(9, f"the game runs on {', '.join(names)} from {folder}")


def check_undecorated_full_screen(window):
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


def check_window(game):
    window = wait_for(game_window)
    check(window, f"no window titled \"Quorvel\" appeared within {WAIT_SECONDS} seconds")
    check_undecorated_full_screen(window)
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


def frame_rate_shown(glyphs):
    """The top left's text once it reads "FPS: N" with N > 0, else None."""
    text = read_text(Shot(), glyphs)
    match = re.fullmatch(r"FPS: (\d+)", text)
    return text if match and int(match.group(1)) > 0 else None


def check_playing(executable, xdisplay, keep_screenshot):
    game = start_game(executable)
    check_window(game)
    if sdl_library_path is not None:
        check_sdl_library_path(game)

    point_at(CENTRE_X, CENTRE_Y)
    centred = shot_with_crosshair_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y,
                                     "pointer at the horizontal centre")

    glyphs = font_glyphs()
    text = wait_for(lambda: frame_rate_shown(glyphs))
    check(text, f"the top left reads {read_text(Shot(), glyphs)!r}, not \"FPS: \" and a "
                "number above 0")
    passed(5, f"the top left reads {text!r}")

    moved, shift = rolled_left_by_e(xdisplay, centred)
    time.sleep(STILL_SECONDS)
    text_area = (0, 0, TEXT_CELLS * GLYPH_WIDTH, GLYPH_HEIGHT)
    still_moving = differing_pixels(moved, Shot(), text_area)
    check(not still_moving, f"after E was released the picture still changes at "
                            f"{len(still_moving)} pixels, e.g. {still_moving[:3]}")
    passed(3, f"holding E scrolled the backdrop {-shift} px left; released, the ball rests")
    if keep_screenshot:
        moved.save_png(keep_screenshot)

    mask = read_bmp(executable.parent / "images" / "Player_Mask.bmp")
    check_ball_centred(centred, moved, shift, mask)
    passed(2, "the ball is centred and the crosshair 100 px ahead of it")

    point_at(CENTRE_X - 90, CENTRE_Y)
    shot_with_crosshair_at(CENTRE_X, CENTRE_Y - AIM_DISTANCE, "pointer 90 px left")
    point_at(CENTRE_X - 180, CENTRE_Y)
    turned = shot_with_crosshair_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y, "pointer 180 px left")
    check(len(white_pixels_near(turned, CENTRE_X + AIM_DISTANCE, CENTRE_Y)) == 0,
          "pointer 180 px left: the crosshair still shows right of the ball")
    # Back towards the left wall, which it left -shift pixels ago and which stays in view.
    hold_e_until(xdisplay, moved_at_least(xdisplay.strip(), CLEAR_SHIFT),
                 "E held, heading turned")
    wait_until_still(xdisplay.strip, "E held, heading turned")
    back_shift = measured_shift(turned, Shot(), "E held, heading turned")
    check(back_shift >= CLEAR_SHIFT,
          f"with the heading turned, E moved the backdrop by {back_shift} px; expected right "
          f"by {CLEAR_SHIFT} or more")
    passed(4, f"the pointer turns the crosshair round the ball; E then scrolled "
              f"{back_shift} px right")

    run("xdotool", "key", "Escape")
    status = exit_status_within(game, WAIT_SECONDS)
    check(status is not None, f"Escape did not end the game within {WAIT_SECONDS} seconds")
    check(status == 0, f"Escape ended the game with status {status}: {game.stderr.read()}")
    passed(6, "Escape ends the game with status 0")


def check_close_request(executable, xdisplay):
    game = start_game(executable, QUORVEL_DEBUG_PRESENT="1")
    window = wait_for(game_window)
    check(window, f"second run: no window titled \"Quorvel\" appeared within {WAIT_SECONDS} "
                  "seconds")
    time.sleep(0.5)
    xdisplay.send_close_request(window)
    status = exit_status_within(game, WAIT_SECONDS)
    check(status is not None, "a close request (WM_DELETE_WINDOW) did not end the game "
                              f"within {WAIT_SECONDS} seconds")
    check(status == 0, f"a close request ended the game with status {status}")
    passed(6, "a close request from the window system ends the game with status 0")
    told = game.stderr.read()
    check(PRESENT_IN_PLACE in told, f"the frames do not go through X11 shared memory: {told!r}")
    passed(10, f"the game says {told.strip()!r}")


CAPPED_FPS = 30
CAPPED_WATCH_SECONDS = 3  # the frame rate is read this long after it first shows
CAPPED_COUNT_SLACK = 2  # passes the count may show above the cap, as item 8 explains


def check_frame_cap(executable):
    game = start_game(executable, "--max-fps", str(CAPPED_FPS))
    check(wait_for(game_window), f"--max-fps {CAPPED_FPS}: no window appeared within "
                                 f"{WAIT_SECONDS} seconds")
    glyphs = font_glyphs()
    first = wait_for(lambda: frame_rate_shown(glyphs))
    check(first, f"--max-fps {CAPPED_FPS}: the top left never read \"FPS: \" and a number "
                 "above 0")
    readings = {first}
    deadline = time.monotonic() + CAPPED_WATCH_SECONDS
    while time.monotonic() < deadline:
        readings.add(frame_rate_shown(glyphs) or first)
    rates = sorted(int(text.split()[-1]) for text in readings)
    check(rates[-1] <= CAPPED_FPS + CAPPED_COUNT_SLACK,
          f"--max-fps {CAPPED_FPS}: the frame rate read {rates}, above the cap")
    run("xdotool", "key", "Escape")
    status = exit_status_within(game, WAIT_SECONDS)
    check(status == 0, f"--max-fps {CAPPED_FPS}: Escape ended the game with status {status}")
    passed(8, f"with --max-fps {CAPPED_FPS} the frame rate read {rates}")


def start_without_picture(executable, folder, env=None):
    """The game run from a copy of its folder that lacks BallMap.bmp."""
    copy = Path(folder) / executable.name
    shutil.copy2(executable, copy)
    shutil.copytree(executable.parent / "images", Path(folder) / "images")
    (Path(folder) / "images" / "BallMap.bmp").unlink()
    # Where zenity is installed (GNOME's mutter depends on it), SDL shows its message through
    # zenity once its own box fails, and the player sees that one message instead of the
    # game's window this test reads: the game's search path finds no program at all.
    return start_game(copy, env=env, PATH=folder)


def check_stopped_by_missing_picture(game, where, closed_by):
    """The game, its message closed by closed_by, ends with status 1 and names the file on
    standard error. Returns what it wrote there."""
    status = exit_status_within(game, WAIT_SECONDS)
    check(status is not None, f"{where}: without BallMap.bmp the game was still running "
                              f"{WAIT_SECONDS} s after {closed_by}")
    errors = game.stderr.read()
    check(status == 1, f"{where}: without BallMap.bmp the game ended with status {status}, "
                       f"not 1: {errors!r}")
    check("BallMap.bmp" in errors,
          f"{where}: without BallMap.bmp the game's error output does not name it: {errors!r}")
    return errors


def check_missing_picture(executable, where="with fonts"):
    """On an X server with core fonts, SDL's own message box shows the failure."""
    with tempfile.TemporaryDirectory() as folder:
        game = start_without_picture(executable, folder)
        box = wait_for(lambda: message_box() or game.poll() is not None)
        box_seen = isinstance(box, str)
        if box_seen:
            run("xdotool", "windowfocus", box)
            run("xdotool", "key", "Return")
        errors = check_stopped_by_missing_picture(game, where, "Return")
        check(box_seen, f"{where}: without BallMap.bmp no message box came up on the display: "
                        f"{errors!r}")
        check(FALLBACK_REASON not in errors,
              f"{where}: SDL's message box showed, yet the error output says otherwise: "
              f"{errors!r}")
        passed(7, f"{where}: a missing picture ends the game with status 1 after SDL's message "
                  f"box: {errors.strip()}")


def fallback_window(game):
    """The game's own message window: titled "Quorvel", no dialog, smaller than the game's."""
    for window in windows_named("Quorvel"):
        # One reading of the window, which may be the game's, closing at this moment.
        info = output_of("xwininfo", "-id", window)
        width = re.search(r"Width:\s+(\d+)", info)
        if ("IsViewable" in info and width and int(width.group(1)) < SCREEN_WIDTH
                and not is_dialog(window)):
            return window
    return game.poll() is not None


def read_message(shot, glyphs, left, top, width, height):
    """The lines of text in the message window, top to bottom, up to a blank line."""
    cells = (width - 2 * MESSAGE_MARGIN) // GLYPH_WIDTH
    lines = []
    for y in range(top + MESSAGE_MARGIN, top + height - GLYPH_HEIGHT, MESSAGE_LINE_HEIGHT):
        line = read_line(shot, glyphs, left + MESSAGE_MARGIN, y, cells)
        if not line:
            break
        lines.append(line)
    return lines


def check_message_shown(game, folder, lines, where, closed_by):
    """The game run from folder without BallMap.bmp, its own message window read as lines and
    closed by closed_by: it ends with status 1, and the window showed the message it wrote,
    which names the file, with the reason SDL's box was not shown."""
    errors = check_stopped_by_missing_picture(game, where, closed_by)
    message, *reasons = errors.splitlines()
    path = str(Path(folder) / "images" / "BallMap.bmp")
    check(path in message, f"{where}: the message {message!r} does not name {path}")
    # The message wraps, at spaces or after a folder separator.
    check(len(lines) > 1 and "".join(lines).replace(" ", "") == message.replace(" ", ""),
          f"{where}: the message window reads {lines}, not {message!r} on several lines")
    check(any(FALLBACK_REASON in reason for reason in reasons),
          f"{where}: the error output does not say why SDL's box was not shown: {errors!r}")


def check_fallback_window(executable, closer):
    """On an X server without core fonts, the game shows the failure in a window of its own,
    closed by the xdotool command closer (with WINDOW for its id)."""
    # A long folder name, so that the message has to wrap.
    with tempfile.TemporaryDirectory(prefix="quorvel-without-a-ball-map-") as folder:
        game = start_without_picture(executable, folder)
        window = wait_for(lambda: fallback_window(game))
        if not isinstance(window, str):
            ended = f"the game ended: {game.stderr.read()!r}" if window else "the game runs"
            raise CheckFailed(f"no fonts: no message window came up; {ended}")
        left, top, width, height = geometry(window)
        check(width < SCREEN_WIDTH // 2, f"no fonts: the message window is {width} px wide")
        glyphs = font_glyphs()
        lines = wait_for(lambda: read_message(Shot(), glyphs, left, top, width, height)) or []
        run("xdotool", *[window if word == "WINDOW" else word for word in closer])
        check_message_shown(game, folder, lines, "no fonts", " ".join(closer))
        passed(7, f"without core fonts the game's own window shows the message {lines} and "
                  f"closes on xdotool {' '.join(closer)}")


# How a person closes the fallback window: a key, or a click inside it.
FALLBACK_CLOSERS = (["key", "Escape"],
                    ["mousemove", "--window", "WINDOW", "20", "20", "click", "1"])


# The X servers' depths, and the scales, the game is checked on beside the first server's 24
# at scale 1 (check 11).
DEPTHS = ((30, 1), (30, 2), (16, 1))


def at_screen_bits(masks, shot, scale):
    """The shot's rows as the screen's pixel words would hold them, each pixel a scale x
    scale block, each channel cut to the screen's bits (8 at most), and the mask of those bits
    in a word."""
    channels = []
    for mask in masks:
        shift, bits = (mask & -mask).bit_length() - 1, bin(mask).count("1")
        kept = min(bits, 8)
        channels.append((shift + bits - kept, 8 - kept, ((1 << kept) - 1) << (shift + bits - kept)))
    compared = sum(kept_mask for _, _, kept_mask in channels)
    rows = [[sum((row[x * 3 + c] >> cut) << up for c, (up, cut, _) in enumerate(channels))
             for x in range(len(row) // 3) for _ in range(scale)] for row in shot]
    return [row for row in rows for _ in range(scale)], compared


def differing_words(screen, expected, compared, skip):
    """Pixels where the screen's words differ from the expected in the compared bits,
    outside the top-left box skip = (width, height)."""
    count = 0
    for y, (seen, wanted) in enumerate(zip(screen, expected)):
        start = skip[0] if y < skip[1] else 0
        count += sum(1 for word, expected_word in zip(seen[start:], wanted[start:])
                     if word & compared != expected_word)
    return count


def check_depth(executable, replay, depth, scale):
    from demo_test import FPS_BOX  # noqa: E402  (demo_test imports this module)
    from scale_test import Programs, replay_shot  # noqa: E402
    os.environ["DISPLAY"] = start_x_server(depth=depth)
    xdisplay = XDisplay()
    try:
        what = f"depth {depth}, scale {scale}"
        game = start_game(executable, "--scale", str(scale))
        check(wait_for(game_window), f"{what}: no window appeared")
        point_at(CENTRE_X, CENTRE_Y)
        with tempfile.TemporaryDirectory() as folder:
            shot = replay_shot(Programs(str(executable), str(replay), None), Path(folder),
                               (SCREEN_WIDTH // scale, SCREEN_HEIGHT // scale),
                               (CENTRE_X // scale, CENTRE_Y // scale))
        _, masks = xdisplay.pixel_words()
        expected, compared = at_screen_bits(masks, shot, scale)
        skip = (FPS_BOX[0] * scale, FPS_BOX[1] * scale)
        def differing():
            return differing_words(xdisplay.pixel_words()[0], expected, compared, skip)
        check(wait_for(lambda: differing() == 0),
              f"{what}: {differing()} pixels differ from quorvel-replay's shot")
        scrolled = ""
        if scale == 1:
            _, shift = rolled_left_by_e(xdisplay, Shot())
            scrolled = f"; E scrolled {-shift} px"
        run("xdotool", "key", "Escape")
        status = exit_status_within(game, WAIT_SECONDS)
        check(status == 0, f"{what}: Escape ended the game with status {status}")
        bits = "/".join(str(bin(mask).count("1")) for mask in masks)
        passed(11, f"{what} ({bits} bits): the frame at rest is quorvel-replay's "
                   f"shot{scrolled}")
    finally:
        xdisplay.close()


DOCK_HEIGHT = 40


def work_area():
    """The first desktop's _NET_WORKAREA (x, y, width, height), or None."""
    values = re.findall(r"\d+", output_of("xprop", "-root", "_NET_WORKAREA").split("=")[-1])
    return tuple(int(value) for value in values[:4]) if len(values) >= 4 else None


def framed_game_window(area):
    """The game's window, inside openbox's frame, once it covers area, else None."""
    for window in windows_named("Quorvel", framed=True):
        if is_viewable(window) and geometry(window) == area:
            return window
    return None


def check_filled(xdisplay, game, programs, area, folder, what):
    """The game's window covers area (x, y, width, height), and its frame at rest, the pointer
    at the area's centre, is quorvel-replay's shot at its size."""
    from demo_test import FPS_BOX  # noqa: E402  (demo_test imports this module)
    from scale_test import replay_shot  # noqa: E402
    window = wait_for(lambda: framed_game_window(area) or game.poll() is not None)
    check(window is not True, f"{what}: the game ended with status {game.returncode}")
    shown = [geometry(window) for window in windows_named("Quorvel", framed=True)]
    check(window, f"{what}: the window is {shown} (x, y, width, height), not {area}")
    left, top, width, height = area
    point_at(left + width // 2, top + height // 2)
    shot = replay_shot(programs, folder, (width, height), (width // 2, height // 2))
    _, masks = xdisplay.pixel_words()
    expected, compared = at_screen_bits(masks, shot, 1)
    def differing():
        rows, _ = xdisplay.pixel_words()
        return differing_words([row[left:left + width] for row in rows[top:top + height]],
                               expected, compared, FPS_BOX)
    check(wait_for(lambda: differing() == 0),
          f"{what}: {differing()} pixels of the window differ from quorvel-replay's shot at "
          f"{width}x{height}")


def check_beside_dock(executable, replay):
    """Under openbox, the game fills the work area beside a dock, and the screen once the dock
    goes."""
    from scale_test import Programs  # noqa: E402
    os.environ["DISPLAY"] = start_x_server()
    with tempfile.TemporaryDirectory() as folder:
        # openbox runs its startup command once it manages windows; a window mapped before may
        # be left unmanaged, its struts unread.
        ready = Path(folder) / "ready"
        start(["openbox", "--sm-disable", "--startup", f"touch {ready}"],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(ready.exists), f"openbox was not ready within {WAIT_SECONDS} s")
        xdisplay = XDisplay()
        try:
            check_dock_followed(xdisplay, executable, Programs(str(executable), str(replay), None),
                                Path(folder))
        finally:
            xdisplay.close()


def check_dock_followed(xdisplay, executable, programs, folder):
    dock = xdisplay.dock(DOCK_HEIGHT)
    below = (0, DOCK_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT - DOCK_HEIGHT)
    check(wait_for(lambda: work_area() == below),
          f"openbox's work area is {work_area()}, not {below} below the dock")
    game = start_game(executable)
    check_filled(xdisplay, game, programs, below, folder, "beside the dock")
    passed(12, f"under openbox, the window fills the work area {below} below a {DOCK_HEIGHT}-row "
               "dock, its frame quorvel-replay's shot at that size")
    xdisplay.destroy(dock)
    check_filled(xdisplay, game, programs, (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), folder,
                 "the dock gone")
    run("xdotool", "key", "Escape")
    status = exit_status_within(game, WAIT_SECONDS)
    check(status == 0, f"beside the dock: Escape ended the game with status {status}")
    passed(12, "the dock gone, the window and its frame fill the screen; Escape ends the game "
               "with status 0")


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
    global busy_loops, sdl_library_path
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable", type=Path)
    parser.add_argument("--keep-screenshot", metavar="PATH")
    parser.add_argument("--busy-loops", type=int, default=0, metavar="N")
    parser.add_argument("--sdl-library-path", type=Path, metavar="DIR")
    parser.add_argument("--replay", type=Path, metavar="QUORVEL_REPLAY")
    options = parser.parse_args()
    executable = options.executable.resolve()
    busy_loops = options.busy_loops
    # Absolute: the game runs in its own folder.
    sdl_library_path = options.sdl_library_path and options.sdl_library_path.resolve()
    if sdl_library_path is not None and not sdl_library_path.is_dir():
        parser.error(f"--sdl-library-path: {sdl_library_path} is no folder")

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, end_on_signal)
    try:
        install_missing_tools()
        start_busy_loops()
        # The private X servers, even where a Wayland session would be SDL's choice.
        os.environ["SDL_VIDEODRIVER"] = "x11"
        os.environ["DISPLAY"] = start_x_server()
        # A window manager makes this atom; SDL writes the borderless hint only once it exists.
        run("xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32c", "-set", "_MOTIF_WM_HINTS", "0")
        xdisplay = XDisplay()
        attempt(check_playing, executable, xdisplay, options.keep_screenshot)
        attempt(check_close_request, executable, xdisplay)
        attempt(check_frame_cap, executable)
        xdisplay.close()
        attempt(check_missing_picture, executable)
        # Only the server's built-in cursor and "fixed" fonts: SDL 2's message box needs more.
        # SDL 3's draws with "fixed", so under sdl2-compat its box shows there too, and the
        # game's own window is never called for on X11.
        os.environ["DISPLAY"] = start_x_server("-fp", "built-ins")
        if sdl_library_path is None:
            for closer in FALLBACK_CLOSERS:
                attempt(check_fallback_window, executable, closer)
        else:
            attempt(check_missing_picture, executable, "no core fonts, SDL 3")
        for depth, scale in DEPTHS if options.replay else ():
            attempt(check_depth, executable, options.replay.resolve(), depth, scale)
        if options.replay:
            attempt(check_beside_dock, executable, options.replay.resolve())
    except CheckFailed as failure:
        failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        end_started_processes()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
