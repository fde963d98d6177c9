"""A headless GNOME Shell for tests: GNOME's compositor (mutter) with one virtual monitor at a
whole or fractional scale, its top bar, OpenGL through Mesa's llvmpipe, keys and the pointer
through Clutter's virtual devices, the screen through its Screenshot D-Bus service, in device
pixels. It offers the same calls as kwin.py's KWin, counted in the work area below the top
bar, where a maximised window goes:

    with GnomeShell((1281, 1074), Fraction(3, 2)) as shell, shell.fake_input() as seat:
        game = subprocess.Popen([...], env=shell.client_environment())
        seat.key(18, down=True)
        screen = shell.screen()

The shell runs as an unprivileged user (as sway does: see sway.py) inside dbus-run-session,
with a bus that listens in its runtime folder and stands in for the system bus too (without
one the shell ends at start). Its settings are a key file there: a black background, no
notification banners or animations (a window would fade in over several screenshots), the
fractional scales feature where the scale is not whole, and a small
extension of the test's own that puts the shell in unsafe mode, so that Eval and Screenshot
answer the test. gdbus, run as the shell's user, speaks to it. dbus-run-session leaves the shell
behind when it ends, so the whole process group is ended.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
from fractions import Fraction
from pathlib import Path

from kwin import BUS_CONFIG, SessionCompositor
from polling import wait_for
from sway import Screen, Sway, die_with_parent

SOCKET = "quorvel-gnome"
START_SECONDS = 60  # the longest wait for the shell, its scale and its input devices
CALL_SECONDS = 30
TOOLS = {"gnome-shell": "gnome-shell", "dbus-run-session": "dbus-daemon",
         "gdbus": "libglib2.0-bin", "convert": "imagemagick"}
UUID = "quorvel-unsafe-mode@tests"
EXTENSION = """function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() {}
"""
METADATA = {"uuid": UUID, "name": "Unsafe mode for tests", "description": "Eval for tests",
            "shell-version": ["43", "44", "45"]}
SETTINGS = """[org/gnome/shell]
enabled-extensions=['{uuid}']
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/notifications]
show-banners=false
[org/gnome/desktop/background]
picture-uri=''
picture-uri-dark=''
picture-options='none'
color-shading-type='solid'
primary-color='#000000'
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/mutter]
experimental-features={features}
"""
# Virtual devices on the shell's seat, made once, before the game starts; keys by evdev code,
# the pointer in the stage's coordinates.
MAKE_DEVICES = """
const seat = imports.gi.Clutter.get_default_backend().get_default_seat();
const kind = imports.gi.Clutter.InputDeviceType;
global.quorvelKeys = seat.create_virtual_device(kind.KEYBOARD_DEVICE);
global.quorvelPointer = seat.create_virtual_device(kind.POINTER_DEVICE);
'made'"""
# The monitor's scale set through mutter's DisplayConfig (its own D-Bus service, so called
# without waiting), to the supported scale nearest `target`; global.quorvelScale tells how it
# went.
APPLY_SCALE = """
const Gio = imports.gi.Gio, GLib = imports.gi.GLib;
global.quorvelScale = 'asked';
const call = (method, parameters, then) => Gio.DBus.session.call(
    'org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
    'org.gnome.Mutter.DisplayConfig', method, parameters, null, 0, -1, null, (bus, result) => {
      try { then(bus.call_finish(result).recursiveUnpack()); }
      catch (e) { global.quorvelScale = 'failed: ' + e.message; }
    });
call('GetCurrentState', null, ([serial, monitors]) => {
  const [[connector], modes] = monitors[0];
  const mode = modes.find(m => m[6]['is-current']);
  const scale = mode[5].reduce((a, b) => Math.abs(b - %(target)s) < Math.abs(a - %(target)s) ? b : a);
  const config = [[0, 0, scale, 0, true, [[connector, mode[0], {}]]]];
  call('ApplyMonitorsConfig',
       new GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})', [serial, 1, config, {}]),
       () => { global.quorvelScale = 'applied ' + scale; });
});
'asking'"""
LAYOUT = """
const monitor = global.display.get_current_monitor();
const area = imports.ui.main.layoutManager.getWorkAreaForMonitor(monitor);
JSON.stringify({scale: global.display.get_monitor_scale(monitor),
                stage: [global.stage.width, global.stage.height],
                area: [area.x, area.y, area.width, area.height]})"""
WINDOWS = """
JSON.stringify(global.get_window_actors().map(a => a.meta_window)
    .filter(w => w.get_title() === %(title)s)
    .map(w => { const r = w.get_frame_rect(), b = w.get_buffer_rect();
                return {frame: [r.x, r.y, r.width, r.height],
                        buffer: [b.x, b.y, b.width, b.height],
                        maximized: w.get_maximized() !== 0}; }))"""
# Once the shell has started, with its top bar in place: the overview shown at start hidden.
SETTLED = """
const main = imports.ui.main;
const area = main.layoutManager.getWorkAreaForMonitor(global.display.get_current_monitor());
if (!main.layoutManager._startingUp && area.y > 0)
  main.overview.hide();
!main.layoutManager._startingUp && area.y > 0 && !main.overview.visible"""
ANSWER = re.compile(r"^\((true|false), '(.*)',?\)$", re.S)


class GnomeError(Exception):
    pass



def missing_tools():
    """The Debian packages of the programs this module runs that are not installed."""
    return sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})


class GnomeShell(SessionCompositor):
    """gnome-shell --headless with one virtual monitor of `size` device pixels at `scale` (a
    Fraction), run as sway.py's USER. Sizes and screens are the work area's: logical_size in
    the client's units, screen() in device pixels read as `block` x `block` blocks."""

    NAME, LOG, ERROR = "GNOME Shell", "shell.log", GnomeError

    def __init__(self, size, scale, block=1):
        self.size, self.scale, self.block = size, Fraction(scale), block
        self.display = SOCKET
        self.area = None  # the work area in stage coordinates: left, top, width, height
        self.stage_per_unit = None  # stage coordinates per client unit

    def _start(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="quorvel-gnome-"))
        config = self.runtime / "bus.conf"
        config.write_text(BUS_CONFIG.format(bus=self.bus))
        fractional = self.scale.denominator != 1
        features = "['scale-monitor-framebuffer']" if fractional else "@as []"
        settings = self.runtime / "config" / "glib-2.0" / "settings" / "keyfile"
        settings.parent.mkdir(parents=True)
        settings.write_text(SETTINGS.format(uuid=UUID, features=features))
        extension = self.runtime / "data" / "gnome-shell" / "extensions" / UUID
        extension.mkdir(parents=True)
        (extension / "extension.js").write_text(EXTENSION)
        (extension / "metadata.json").write_text(json.dumps(METADATA))
        user = Sway.user()
        for folder, _, files in os.walk(self.runtime):
            for path in [folder, *(os.path.join(folder, name) for name in files)]:
                os.chown(path, user.pw_uid, user.pw_gid)
        width, height = self.size
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
                       "XDG_RUNTIME_DIR": str(self.runtime),
                       "XDG_CONFIG_HOME": str(self.runtime / "config"),
                       "XDG_DATA_HOME": str(self.runtime / "data"),
                       "GSETTINGS_BACKEND": "keyfile",
                       "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={self.bus}"}
        command = ["dbus-run-session", f"--config-file={config}", "--", "gnome-shell",
                   "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                   f"{width}x{height}", "--wayland-display", SOCKET]
        # A process group of its own, to be ended whole.
        with open(self.runtime / "shell.log", "wb") as log:
            self.process = subprocess.Popen(
                command, env=environment, cwd=self.runtime, start_new_session=True,
                preexec_fn=die_with_parent, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                **Sway.as_user())
        if not wait_for(lambda: self._answers("1", quiet=True) == 1, START_SECONDS):
            raise GnomeError(f"GNOME Shell did not answer Eval within {START_SECONDS} s: "
                             f"{self.log()}")
        if not wait_for(lambda: self.eval(SETTLED), START_SECONDS):
            raise GnomeError(f"GNOME Shell did not show its desktop with the top bar within "
                             f"{START_SECONDS} s: {self.eval(LAYOUT)}")
        if fractional or self.scale != 1:
            self._apply_scale()
        layout = json.loads(self.eval(LAYOUT))
        self.area = layout["area"]
        # Without the fractional feature the stage counts device pixels.
        self.stage_per_unit = 1 if fractional else self.scale
        check_stage = [side * self.stage_per_unit / self.scale for side in self.size]
        if layout["stage"] != check_stage:
            raise GnomeError(f"the stage is {layout['stage']}, not {check_stage}: {layout}")

    def _apply_scale(self):
        self.eval(APPLY_SCALE % {"target": float(self.scale)})
        outcome = wait_for(lambda: (lambda said: said != "asked" and said)(
            self.eval("global.quorvelScale")), START_SECONDS)
        if not outcome or not outcome.startswith("applied"):
            raise GnomeError(f"the scale {float(self.scale):g} was not applied: {outcome}")
        applied = float(outcome.split()[1])
        if not wait_for(lambda: abs(float(self.eval(
                "global.display.get_monitor_scale(global.display.get_current_monitor())"))
                - applied) < 1e-6, START_SECONDS):
            raise GnomeError(f"the monitor did not take the scale {applied}")

    def _call(self, destination, path, method, *arguments):
        """gdbus's answer to a method call on the shell's bus, as its user; None on failure."""
        self.check_running()
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
             "--method", method, *arguments], capture_output=True, text=True,
            timeout=CALL_SECONDS, env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                       "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.bus}"},
            **Sway.as_user())
        return result.stdout.strip() if result.returncode == 0 else None

    def _answers(self, code, quiet=False):
        answer = self._call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Eval", code)
        found = ANSWER.match(answer or "")
        if not found or found.group(1) != "true":
            if quiet:
                return None
            raise GnomeError(f"Eval failed: {answer!r} for {code.strip()[:200]!r}")
        text = found.group(2).replace("\\'", "'").replace("\\\\", "\\")
        return json.loads(text) if text else None

    def eval(self, code):
        """The value of JavaScript code in the shell (JSON-decoded); GnomeError on failure."""
        return self._answers(code)

    @property
    def logical_size(self):
        """The work area in the client's units."""
        return tuple(int(Fraction(side) / self.stage_per_unit) for side in self.area[2:])

    def windows(self, title):
        """The windows titled `title`: frame and buffer rectangles in stage coordinates, and
        whether maximised."""
        return json.loads(self.eval(WINDOWS % {"title": json.dumps(title)}))

    def screen(self):
        """The work area in device pixels, read as `block` x `block` blocks."""
        device = Fraction(self.scale) / self.stage_per_unit
        left, top, width, height = (int(v * device) for v in self.area)
        return self._shot(["Screenshot", "false", "false"],
                          ["-crop", f"{width}x{height}+{left}+{top}", "+repage"])

    def rows(self, top, height):
        """The rows top to top + height - 1 of the work area, counted in `block` x `block`
        blocks, in one reading: of those rows alone at a whole scale, as a smaller picture
        takes the shell less time. ScreenshotArea takes the client's units, which are whole
        blocks there (the block is the scale), and writes device pixels."""
        if self.block != self.scale:
            return self.screen().rows()[top:top + height]
        left, area_top, width, _ = (int(v / self.stage_per_unit) for v in self.area)
        part = self._shot(["ScreenshotArea", str(left), str(area_top + top), str(width),
                           str(height), "false"], [])
        return part.rows()

    def _shot(self, call, crop):
        """The shell's screenshot by `call` (a method of its Screenshot service and its
        arguments but the file), cropped by ImageMagick's arguments `crop`."""
        shot = self.runtime / "shot.png"
        answer = self._call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                            f"org.gnome.Shell.Screenshot.{call[0]}", *call[1:], str(shot))
        if not answer or not answer.startswith("(true"):
            raise GnomeError(f"the shell took no screenshot: {answer!r}")
        result = subprocess.run(["convert", str(shot), *crop, "ppm:-"], capture_output=True,
                                timeout=CALL_SECONDS)
        shot.unlink(missing_ok=True)
        if result.returncode != 0:
            raise GnomeError(f"convert failed: {result.stderr.decode(errors='replace')}")
        return Screen(result.stdout, self.block)

    def fake_input(self):
        return VirtualDevices(self)


class VirtualDevices:
    """Clutter's virtual keyboard and pointer on the shell's seat, as kwin.py's FakeInput: keys
    by evdev code, the pointer in the client's units from the work area's top-left. Made before
    the program they type into starts."""

    def __init__(self, shell):
        self.shell = shell

    def __enter__(self):
        self.shell.eval(MAKE_DEVICES)
        return self

    def __exit__(self, *_exc):
        pass

    def _notify(self, call):
        self.shell.eval(f"global.{call}; 'ok'")

    def key(self, code, down):
        state = "PRESSED" if down else "RELEASED"
        self._notify(f"quorvelKeys.notify_key(imports.gi.GLib.get_monotonic_time(), {code}, "
                     f"imports.gi.Clutter.KeyState.{state})")

    def point_at(self, x, y):
        left, top = self.shell.area[:2]
        per_unit = self.shell.stage_per_unit
        self._notify(f"quorvelPointer.notify_absolute_motion("
                     f"imports.gi.GLib.get_monotonic_time(), {float(left + x * per_unit)}, "
                     f"{float(top + y * per_unit)})")

    def click(self):
        for state in ("PRESSED", "RELEASED"):
            self._notify(f"quorvelPointer.notify_button(imports.gi.GLib.get_monotonic_time(), "
                         f"0x110, imports.gi.Clutter.ButtonState.{state})")
