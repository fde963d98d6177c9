"""A headless KWin for tests: KDE Plasma's compositor on its virtual backend with one output at
a whole or fractional scale, OpenGL through Mesa's llvmpipe, keys and the pointer through its
fake-input protocol (tools/kwin_fake_input), the screen through its ScreenShot2 D-Bus service
(tools/kwin_screenshot), in device pixels, and where asked a panel on one edge that takes its
room off the work area, as Plasma's does (tools/layer_panel, through wlr-layer-shell).

    with KWin((1024, 820), 1.25, tools) as kwin, kwin.fake_input() as seat:
        game = subprocess.Popen([...], env=kwin.client_environment())
        seat.key(18, down=True)
        screen = kwin.screen()

KWin runs as an unprivileged user (as sway does: see sway.py) inside dbus-run-session, with a
bus that listens in its runtime folder. It lets only its own user's clients use fake input and
screenshots, so the tools run as that user, from copies in the runtime folder (the build
folder may be closed to that user); root's game still connects to its socket. The installed
kwin_wayland carries the file capability cap_sys_resource, which a container's bounding set may
lack, and exec then fails: a plain copy in the runtime folder has none.
dbus-run-session leaves KWin behind when it ends, so the whole process group is ended.
"""

import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

from polling import wait_for
from sway import Compositor, Screen, Sway, die_with_parent, end, expect_line

SOCKET = "quorvel-kwin"
START_SECONDS = 30  # the longest wait for KWin and its fake input
SHOT_SECONDS = 30
TEST_TOOLS = ("kwin_fake_input", "kwin_screenshot", "layer_panel")  # of tools/, run as USER
TOOLS = {"kwin_wayland": "kwin-wayland", "dbus-run-session": "dbus-daemon"}
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={bus}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class KWinError(Exception):
    pass


def missing_tools():
    """The Debian packages of the programs this module runs that are not installed."""
    return sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})


class SessionCompositor(Compositor):
    """A compositor run in a dbus-run-session of its own, with the bus in its runtime folder,
    in a process group of its own, which __exit__ ends whole: dbus-run-session leaves the
    compositor behind. NAME names it in errors (of class ERROR), LOG is its log's file name."""

    NAME = LOG = ERROR = None

    def __exit__(self, *_exc):
        if self.process:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            end(self.process)
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)

    @property
    def bus(self):
        return self.runtime / "bus"

    def check_running(self):
        """ERROR, with the end of the compositor's log, when it has ended."""
        if self.process.poll() is not None:
            raise self.ERROR(f"{self.NAME} ended with status {self.process.returncode}: "
                             f"{self.log()}")

    def log(self):
        path = self.runtime / self.LOG
        return path.read_text(errors="replace")[-2000:] if path.exists() else ""


class KWin(SessionCompositor):
    """kwin_wayland --virtual with one output of `logical_size` at `scale` (its device size is
    logical_size x scale), run as sway.py's USER. `tools` is the folder of kwin_fake_input,
    kwin_screenshot and layer_panel. `block` is how many device pixels a screen pixel of
    screen() is."""

    NAME, LOG, ERROR = "KWin", "kwin.log", KWinError

    def __init__(self, logical_size, scale, tools, block=1):
        self.logical_size, self.scale, self.block = logical_size, scale, block
        self.tools = Path(tools)
        self.display = SOCKET

    def _start(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="quorvel-kwin-"))
        config, kwin = self.runtime / "bus.conf", self.runtime / "kwin_wayland"
        config.write_text(BUS_CONFIG.format(bus=self.bus))
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        tools = [shutil.copy(self.tools / tool, self.runtime) for tool in TEST_TOOLS
                 if (self.tools / tool).exists()]
        user = Sway.user()
        for path in (self.runtime, config, kwin, *tools):
            os.chown(path, user.pw_uid, user.pw_gid)
        ready = self.runtime / "ready"
        width, height = self.logical_size
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
                       "XDG_RUNTIME_DIR": str(self.runtime),
                       "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                       "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}
        command = ["dbus-run-session", f"--config-file={config}", "--", str(kwin), "--virtual",
                   "--width", str(width), "--height", str(height),
                   "--scale", f"{float(self.scale):g}",
                   "--socket", SOCKET, "--no-lockscreen", "--no-global-shortcuts",
                   "--no-kactivities", f"touch {ready}"]
        # A process group of its own, to be ended whole; KWin runs its command once it is ready.
        with open(self.runtime / "kwin.log", "wb") as log:
            self.process = subprocess.Popen(
                command, env=environment, cwd=self.runtime, start_new_session=True,
                preexec_fn=die_with_parent, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                **Sway.as_user())
        if not wait_for(lambda: self.check_running() or ready.exists(), START_SECONDS):
            raise KWinError(f"KWin was not ready within {START_SECONDS} s: {self.log()}")

    def screen(self):
        """The whole output in device pixels, read as `block` x `block` blocks."""
        result = subprocess.run(
            [str(self.runtime / "kwin_screenshot")], capture_output=True, timeout=SHOT_SECONDS,
            env=dict(self.client_environment(), DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.bus}"),
            **Sway.as_user())
        if result.returncode != 0:
            self.check_running()
            raise KWinError(f"kwin_screenshot failed: {result.stderr.decode(errors='replace')}")
        return Screen(result.stdout, self.block)

    def fake_input(self):
        return FakeInput(self)

    def panel(self, edge, thickness):
        return Panel(self, edge, thickness)


class Tool:
    """One of TEST_TOOLS, run as USER for a with-block with `arguments`: it answers "ready"
    once it has done what it is for, and ends when its input closes."""

    def __init__(self, kwin, name, *arguments):
        self.kwin, self.command = kwin, [str(kwin.runtime / name), *arguments]
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            self.command, env=self.kwin.client_environment(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=die_with_parent, **Sway.as_user())
        self._answer("ready")
        return self

    def __exit__(self, *_exc):
        self.close()

    def close(self):
        """Closes the tool's input, which ends it, and waits for it."""
        if self.process.poll() is None:
            self.process.stdin.close()
        end(self.process)

    def _answer(self, expected):
        expect_line(self.process, expected, Path(self.command[0]).name, KWinError)


class Panel(Tool):
    """tools/layer_panel on `edge` (top, bottom, left or right) of KWin's output, `thickness`
    logical pixels deep, all of them its exclusive zone: KWin's work area is the output less
    those. area() is that work area."""

    def __init__(self, kwin, edge, thickness):
        super().__init__(kwin, "layer_panel", edge, str(thickness))
        self.edge, self.thickness = edge, thickness

    def area(self):
        """(x, y, width, height) in logical pixels of the output less the panel."""
        width, height, deep = *self.kwin.logical_size, self.thickness
        return {"top": (0, deep, width, height - deep), "bottom": (0, 0, width, height - deep),
                "left": (deep, 0, width - deep, height),
                "right": (0, 0, width - deep, height)}[self.edge]


class FakeInput(Tool):
    """tools/kwin_fake_input on KWin's seat: keys by evdev code, the pointer in logical
    pixels. Made before the program it types into starts."""

    def __init__(self, kwin):
        super().__init__(kwin, "kwin_fake_input")

    def _say(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self._answer("ok")

    def key(self, code, down):
        self._say(f"{'press' if down else 'release'} {code}")

    def point_at(self, x, y):
        self._say(f"move {x} {y}")

    def click(self):
        self._say("click")
