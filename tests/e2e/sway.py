"""A headless sway for tests and benchmarks: a Wayland compositor with one virtual output, no
GPU, no input devices, no borders and no bar unless asked for one (swaybar, on an edge), read
with grim and driven through swaymsg, with a keyboard of the tests' own on its seat.

    with Sway((1280, 1024), scale=2) as sway, Keyboard(sway) as keyboard:
        game = subprocess.Popen([...], env=sway.client_environment())
        sway.point_at(640, 512)
        keyboard.key("e", down=True)
        screen = sway.screen()

sway refuses to run as root, so it runs as an unprivileged user (nobody, which every Debian
root has) with a private XDG_RUNTIME_DIR; root, as the tests run in the clean room, still
connects to its sockets. It needs neither dbus nor logind. Every process started here is ended
by its id when its with-block ends, however it ends, and dies with the test should the test be
killed.
"""

import ctypes
import json
import os
import pwd
import select
import shutil
import signal
import stat
import subprocess
import tempfile
from pathlib import Path

from polling import wait_for

USER = "nobody"
OUTPUT = "HEADLESS-1"
START_SECONDS = 20  # the longest wait for sway, its output and its keyboard
TOOLS = {"sway": "sway", "swaymsg": "sway", "grim": "grim"}


class SwayError(Exception):
    pass



def die_with_parent():
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def expect_line(process, expected, name, error):
    """Reads the next line of a tool that answers on its standard output (text mode); error,
    with the tool's own complaint, when it is not `expected` within START_SECONDS."""
    ready, _, _ = select.select([process.stdout], [], [], START_SECONDS)
    line = process.stdout.readline().strip() if ready else "nothing"
    if line != expected:
        process.kill()
        raise error(f"{name} answered {line!r}, not {expected!r}: "
                    f"{process.stderr.read().strip()}")


def missing_tools():
    """The Debian packages of the tools this module runs that are not installed."""
    return sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})


class Screen:
    """The output as grim read it, in device pixels, seen through logical pixels: pixel() and
    row() take logical coordinates and answer the device pixel at their top-left corner, so a
    picture drawn in scale x scale blocks reads as drawn."""

    def __init__(self, ppm, scale):
        magic, width, height, depth, self.data = ppm.split(maxsplit=4)
        if magic != b"P6" or depth != b"255":
            raise SwayError(f"grim wrote no 8-bit PPM ({ppm[:20]!r})")
        self.device_width, self.device_height = int(width), int(height)
        self.scale = scale
        self.width, self.height = self.device_width // scale, self.device_height // scale

    def part(self, left, top, width, height):
        """The rectangle of width x height device pixels from (left, top), as a Screen."""
        rows = (self.device_row(y)[left * 3:(left + width) * 3] for y in range(top, top + height))
        return Screen(b"P6 %d %d 255\n" % (width, height) + b"".join(rows), self.scale)

    def device_row(self, y):
        start = y * self.device_width * 3
        return self.data[start:start + self.device_width * 3]

    def pixel(self, x, y):
        offset = (y * self.scale * self.device_width + x * self.scale) * 3
        return self.data[offset:offset + 3]

    def row(self, y, x_from, x_to):
        device = self.device_row(y * self.scale)[x_from * self.scale * 3:x_to * self.scale * 3]
        if self.scale == 1:
            return device
        sampled = bytearray((x_to - x_from) * 3)
        step = 3 * self.scale
        for channel in range(3):
            sampled[channel::3] = device[channel::step]
        return bytes(sampled)

    def rows(self):
        """Every logical row, as RGB bytes."""
        return [self.row(y, 0, self.width) for y in range(self.height)]

    def blocks_problem(self):
        """Where the output is not made of aligned scale x scale blocks of one colour, or
        None."""
        s = self.scale
        for y in range(self.device_height):
            row = self.device_row(y)
            if y % s:
                if row != self.device_row(y - y % s):
                    return f"device row {y} differs from row {y - y % s} of its block"
                continue
            step = 3 * s
            for channel in range(3):
                first = row[channel::step]
                for column in range(1, s):
                    if row[3 * column + channel::step] != first:
                        return f"device row {y}: a pixel differs from its block's first"
        return None


class Compositor:
    """A compositor run as USER for a with-block: _start starts it, __exit__ ends it (also when
    _start fails halfway); its clients meet it at socket `display` in folder `runtime`."""

    process = runtime = display = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_exc):
        raise NotImplementedError

    def _start(self):
        raise NotImplementedError

    def client_environment(self, base=None):
        """An environment for a Wayland client of this compositor: base (os.environ by
        default) without DISPLAY, so that nothing falls back to an X server."""
        environment = {key: value for key, value in (base or os.environ).items()
                       if key not in ("DISPLAY", "WAYLAND_SOCKET")}
        environment.update(WAYLAND_DISPLAY=self.display, XDG_RUNTIME_DIR=str(self.runtime))
        return environment


class Sway(Compositor):
    """sway on the headless backend with one output of `size` device pixels at `scale`, run as
    USER. xwayland=True lets X clients in through Xwayland, started when the first connects.
    refresh: the output's rate in hertz, where not sway's default. bar: the edge (top or
    bottom) of a swaybar, which takes its height off the work area, or None."""

    def __init__(self, size, scale=1, xwayland=False, refresh=None, bar=None):
        self.size, self.scale, self.xwayland = size, scale, xwayland
        self.refresh, self.bar = refresh, bar

    def _start(self):
        # sway and its clients meet in the runtime folder; only its user (and root) enter it.
        self.runtime = Path(tempfile.mkdtemp(prefix="quorvel-sway-"))
        config = self.runtime / "config"
        config.write_text(self._config())
        user = self.user()
        for path in (self.runtime, config):
            os.chown(path, user.pw_uid, user.pw_gid)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
                       "XDG_RUNTIME_DIR": str(self.runtime), "WLR_BACKENDS": "headless",
                       "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        # Python drops to the user itself, rather than setpriv or runuser, so that the
        # parent-death signal, which a change of user clears, is set after it.
        with open(self.runtime / "sway.log", "wb") as log:
            self.process = subprocess.Popen(
                ["sway", "--config", str(config)], env=environment, cwd=self.runtime,
                preexec_fn=die_with_parent, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=log, **self.as_user())
        self.ipc = wait_for(lambda: self._socket("sway-ipc.*.sock"), START_SECONDS)
        self.display = wait_for(lambda: self._socket("wayland-*"), START_SECONDS)
        if not self.ipc or not self.display:
            raise SwayError(f"sway made no sockets within {START_SECONDS} s: {self.log()}")
        if not wait_for(self._output_ready, START_SECONDS, 0.05):
            raise SwayError(f"sway showed no {OUTPUT} of {self.size} at scale {self.scale} "
                            f"within {START_SECONDS} s: {self.log()}")
        if self.bar and not wait_for(lambda: self.work_area()[2:] != self.logical_size,
                                     START_SECONDS, 0.05):
            raise SwayError(f"swaybar took no room within {START_SECONDS} s: {self.log()}")

    @staticmethod
    def user():
        """Who sway runs as: USER when this runs as root, else whoever runs it."""
        return pwd.getpwnam(USER) if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())

    @staticmethod
    def as_user():
        """subprocess.Popen's arguments that run a program as sway's user."""
        if os.geteuid() != 0:
            return {}
        user = pwd.getpwnam(USER)
        return {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}

    def _config(self):
        width, height = self.size
        rate = f"@{self.refresh}Hz" if self.refresh else ""
        # No borders or title bars, so a window can cover the output or the room the bar
        # leaves. The output has no cursor planes, so the cursor is drawn into the picture grim
        # reads: it hides once the pointer has rested for 100 ms, and shows again when the
        # pointer moves.
        bar = f"bar {{\n  position {self.bar}\n}}\n" if self.bar else ""
        return (f"xwayland {'enable' if self.xwayland else 'disable'}\n"
                f"output {OUTPUT} resolution {width}x{height}{rate} scale {self.scale}\n"
                "default_border none\ndefault_floating_border none\n"
                "gaps inner 0\ngaps outer 0\nfocus_follows_mouse no\n"
                f"seat seat0 hide_cursor 100\n{bar}")

    def _socket(self, pattern):
        self.check_running()
        for path in self.runtime.glob(pattern):
            if stat.S_ISSOCK(path.lstat().st_mode):
                return path.name
        return None

    def _output_ready(self):
        outputs = json.loads(self.message("-t", "get_outputs") or "[]")
        return any(output["name"] == OUTPUT and output["scale"] == self.scale
                   and (output["current_mode"]["width"], output["current_mode"]["height"])
                   == self.size and (not self.refresh or round(
                       output["current_mode"]["refresh"] / 1000) == self.refresh)
                   for output in outputs)

    def __exit__(self, *_exc):
        if self.process:
            end(self.process)
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)

    def check_running(self):
        """SwayError, with the end of sway's log, when sway has ended: a client can crash it."""
        if self.process.poll() is not None:
            raise SwayError(f"sway ended with status {self.process.returncode} (a negative "
                            f"status is the signal that ended it): {self.log()}")

    def log(self):
        path = self.runtime / "sway.log"
        return path.read_text(errors="replace")[-2000:] if path.exists() else ""

    def work_area(self):
        """(x, y, width, height) in logical pixels of the output's room for windows, less any
        bar's, as the focused workspace has it."""
        for workspace in json.loads(self.message("-t", "get_workspaces") or "[]"):
            if workspace["focused"]:
                rect = workspace["rect"]
                return rect["x"], rect["y"], rect["width"], rect["height"]
        raise SwayError("sway has no focused workspace")

    @property
    def logical_size(self):
        return self.size[0] // self.scale, self.size[1] // self.scale

    def message(self, *arguments):
        """swaymsg's output, or "" when it failed."""
        result = subprocess.run(["swaymsg", *arguments], capture_output=True, text=True,
                                env=dict(os.environ, SWAYSOCK=str(self.runtime / self.ipc)))
        return result.stdout if result.returncode == 0 else ""

    def command(self, *words):
        """Runs a sway command; SwayError when sway refuses it."""
        result = subprocess.run(["swaymsg", *words], capture_output=True, text=True,
                                env=dict(os.environ, SWAYSOCK=str(self.runtime / self.ipc)))
        if result.returncode != 0:
            raise SwayError(f"swaymsg {' '.join(words)}: {result.stdout} {result.stderr}")

    def windows(self, title):
        """The views titled `title`, tiled or floating, as get_tree describes them."""
        found = []
        def walk(node):
            if node.get("name") == title and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.message("-t", "get_tree") or "{}"))
        return found

    def point_at(self, x, y):
        """Moves the pointer to (x, y) in logical pixels, from elsewhere first, so that it
        really moves and the client hears about it."""
        self.command("seat", "seat0", "cursor", "set", str(x + 7), str(y + 7))
        self.command("seat", "seat0", "cursor", "set", str(x), str(y))

    def click(self):
        self.command("seat", "seat0", "cursor", "press", "button1")
        self.command("seat", "seat0", "cursor", "release", "button1")

    def close(self, title):
        """Asks the window titled `title` to close, as a person does through the compositor."""
        self.command(f'[title="{title}"]', "kill")

    def grim(self, *arguments):
        result = subprocess.run(["grim", "-t", "ppm", *arguments, "-"], capture_output=True,
                                env=self.client_environment())
        if result.returncode != 0:
            raise SwayError(f"grim failed: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def screen(self):
        return Screen(self.grim(), self.scale)

    def rows(self, top, height):
        """The logical rows top to top + height - 1 across the output, in one reading."""
        width = self.logical_size[0]
        part = Screen(self.grim("-g", f"0,{top} {width}x{height}"), self.scale)
        return [part.row(y, 0, width) for y in range(height)]

    def x_display(self):
        """The X display Xwayland answers on (sway started with xwayland=True), as sway tells
        the programs it starts."""
        answer = self.runtime / "display"
        self.command("exec", f"echo $DISPLAY > {answer}")
        name = wait_for(lambda: answer.exists() and answer.read_text().strip(), START_SECONDS)
        if not name:
            raise SwayError("sway told no X display: is Xwayland enabled and installed?")
        return name


class Keyboard:
    """The virtual keyboard (tools/virtual_keyboard) on sway's seat, with the ordinary US
    keymap, so that keys arrive at their real positions. Made before the program it types into
    starts: a key pressed as the seat's first keyboard appears would be lost."""

    def __init__(self, sway, program):
        self.sway, self.program = sway, program
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen([str(self.program)], env=self.sway.client_environment(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        preexec_fn=die_with_parent)
        self._answer("ready")
        return self

    def __exit__(self, *_exc):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        end(self.process)

    def _answer(self, expected):
        expect_line(self.process, expected, "the virtual keyboard", SwayError)

    def key(self, name, down):
        """Presses (down) or releases the key named as xkbcommon names keys (e, escape, up) or
        given by its evdev code, and returns once sway has it."""
        self.process.stdin.write(f"{'press' if down else 'release'} {name}\n")
        self.process.stdin.flush()
        self._answer("ok")

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)
