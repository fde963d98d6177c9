"""A headless KWin for tests: KDE Plasma's compositor on its virtual backend with one output at
a whole or fractional scale, OpenGL through Mesa's llvmpipe, keys and the pointer through its
fake-input protocol (tools/kwin_fake_input), the screen through its ScreenShot2 D-Bus service
(tools/kwin_screenshot), in device pixels.

    with KWin((1024, 820), 1.25, tools) as kwin, kwin.fake_input() as seat:
        game = subprocess.Popen([...], env=kwin.client_environment())
        seat.key(18, down=True)
        screen = kwin.screen()

KWin runs as an unprivileged user (as sway does: see sway.py) inside dbus-run-session, with a
bus that listens in its runtime folder. It lets only its own user's clients use fake input and
screenshots, so the tools run as that user; root's game still connects to its socket. The
installed kwin_wayland carries the file capability cap_sys_resource, which a container's
bounding set may lack, and exec then fails: a plain copy in the runtime folder has none. The
tools are copied there too, since that user may not enter the build folder (a checkout under
a private home folder).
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
TOOLS = {"kwin_wayland": "kwin-wayland", "dbus-run-session": "dbus-daemon"}
OWN_TOOLS = ("kwin_fake_input", "kwin_screenshot")  # built in tools/, run as KWin's user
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
    logical_size x scale), run as sway.py's USER. `tools` is the folder of kwin_fake_input and
    kwin_screenshot. `block` is how many device pixels a screen pixel of screen() is."""

    NAME, LOG, ERROR = "KWin", "kwin.log", KWinError

    def __init__(self, logical_size, scale, tools, block=1):
        self.logical_size, self.scale, self.block = logical_size, scale, block
        self.built_tools = Path(tools)
        self.display = SOCKET

    def _start(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="quorvel-kwin-"))
        config, kwin = self.runtime / "bus.conf", self.runtime / "kwin_wayland"
        config.write_text(BUS_CONFIG.format(bus=self.bus))
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        for tool in OWN_TOOLS:
            shutil.copy(self.built_tools / tool, self.tools / tool)
        user = Sway.user()
        for path in (self.runtime, config, kwin, *(self.tools / tool for tool in OWN_TOOLS)):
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

    @property
    def tools(self):
        """Where KWin's user runs the tools from: copies in the runtime folder."""
        return self.runtime

    def screen(self):
        """The whole output in device pixels, read as `block` x `block` blocks."""
        result = subprocess.run(
            [str(self.tools / "kwin_screenshot")], capture_output=True, timeout=SHOT_SECONDS,
            env=dict(self.client_environment(), DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.bus}"),
            **Sway.as_user())
        if result.returncode != 0:
            self.check_running()
            raise KWinError(f"kwin_screenshot failed: {result.stderr.decode(errors='replace')}")
        return Screen(result.stdout, self.block)

    def fake_input(self):
        return FakeInput(self)


class FakeInput:
    """tools/kwin_fake_input on KWin's seat: keys by evdev code, the pointer in logical
    pixels. Made before the program it types into starts."""

    def __init__(self, kwin):
        self.kwin = kwin
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            [str(self.kwin.tools / "kwin_fake_input")], env=self.kwin.client_environment(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=die_with_parent, **Sway.as_user())
        self._answer("ready")
        return self

    def __exit__(self, *_exc):
        if self.process.poll() is None:
            self.process.stdin.close()
        end(self.process)

    def _answer(self, expected):
        expect_line(self.process, expected, "kwin_fake_input", KWinError)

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
