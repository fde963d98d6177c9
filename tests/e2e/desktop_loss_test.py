#!/usr/bin/env python3
"""Ends the desktop under a game that records its session, each way a desktop can end, and
checks that the game ends at once with the session written.

Usage: desktop_loss_test.py QUORVEL QUORVEL_REPLAY [--wayland] [--sdl-library-path DIR]

One check per way, each reported on its own line. The game plays in a private X server (with
--wayland, in a headless sway with Xwayland off), recording with --record and tracing with
--trace; once its trace shows the loop running, the desktop ends:
  X11:     xkill -id on the game's window; the X server killed; SIGTERM, SIGHUP and SIGINT
  Wayland: the compositor killed; SIGTERM
Each time the game ends within EXIT_SECONDS with the status of the table (1 and a line of its
own on standard error naming what happened when the display went, beside whatever SDL says;
ended by the signal itself when a signal came), and its recording ends with "# the session
ended in pass N": quorvel-replay replays it to pass N - 1, the last the game completed, every
field of every pass but the frame rate that of the game's own trace. --sdl-library-path runs
the game with LD_LIBRARY_PATH=DIR (SDL 3's sdl2-compat, say).

On X11 one check more: SIGTERM while the message box of a missing picture waits ends the game
within EXIT_SECONDS too.

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as x11  # noqa: E402
from demo_test import without_fps  # noqa: E402
from sway import Sway, SwayError, missing_tools  # noqa: E402
from window_test import CheckFailed, check, run, start_x_server, wait_for  # noqa: E402

EXIT_SECONDS = 1  # a generous bound on the game's end once the desktop is gone
game_libraries = {}  # LD_LIBRARY_PATH for the game, when given
LOST = re.compile(r"quorvel: .*; the game ends")  # the game's line when its display went
END_LINE = re.compile(r"# the session ended in pass (\d+)\n\Z")


class XDesktop:
    """A private X server of its own for each case, which a case may kill."""

    def __init__(self):
        self.server = None

    def __enter__(self):
        os.environ["DISPLAY"] = start_x_server()
        self.server = x11.started[-1]
        return self

    def __exit__(self, *_exc):
        if self.server.poll() is None:
            self.server.kill()
            self.server.wait()

    @staticmethod
    def environment():
        return dict(os.environ, SDL_VIDEODRIVER="x11", **game_libraries)

    @staticmethod
    def window():
        return x11.game_window()

    def kill(self):
        self.server.kill()


class WaylandDesktop:
    """A headless sway of its own for each case, which a case may kill."""

    def __init__(self):
        self.sway = Sway((x11.SCREEN_WIDTH, x11.SCREEN_HEIGHT))

    def __enter__(self):
        self.sway.__enter__()
        return self

    def __exit__(self, *exc):
        self.sway.__exit__(*exc)

    def environment(self):
        return self.sway.client_environment(dict(os.environ, SDL_VIDEODRIVER="wayland",
                                                 **game_libraries))

    def window(self):
        return bool(self.sway.windows("Quorvel"))

    def kill(self):
        self.sway.process.kill()


def xkill(desktop, _game):
    run("xkill", "-id", desktop.window())


def kill_desktop(desktop, _game):
    desktop.kill()


def signalled(number):
    return lambda _desktop, game: game.send_signal(number)


# What ends the desktop, how, and the game's status after it: 1 for a display gone, minus the
# signal's number for a game that ended by the signal.
X11_CASES = [
    ("xkill -id on the window", xkill, 1),
    ("the X server killed", kill_desktop, 1),
    ("SIGTERM", signalled(signal.SIGTERM), -signal.SIGTERM),
    ("SIGHUP", signalled(signal.SIGHUP), -signal.SIGHUP),
    ("SIGINT", signalled(signal.SIGINT), -signal.SIGINT),
]
WAYLAND_CASES = [
    ("the compositor killed", kill_desktop, 1),
    ("SIGTERM", signalled(signal.SIGTERM), -signal.SIGTERM),
]


def check_session_replays(script, trace, replay):
    """The recording ends with its end line, and replays to the game's own trace."""
    recorded = script.read_text()
    end = END_LINE.search(recorded)
    check(end, f"the recording does not end with its end line: {recorded[-120:]!r}")
    passes = int(end.group(1))
    traced = trace.read_text().splitlines()
    check(len(traced) == passes - 1 and passes > 10,
          f"the session ended in pass {passes}, and {len(traced)} passes were traced")
    replayed = subprocess.run([replay, str(script)], capture_output=True, text=True,
                              check=True, timeout=120).stdout.splitlines()
    check([without_fps(line) for line in replayed] == [without_fps(line) for line in traced],
          f"the replay's {len(replayed)} passes are not the {len(traced)} traced")
    return passes


def check_ending(desktop_kind, end_desktop, expected, quorvel, replay, folder):
    script, trace = folder / "session.txt", folder / "session.trace"
    with desktop_kind() as desktop:
        game = x11.start([quorvel, "--record", str(script), "--trace", str(trace)],
                         env=desktop.environment(), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
        check(wait_for(desktop.window), "the game's window did not show")
        check(wait_for(lambda: trace.exists() and trace.stat().st_size > 0),
              "the game traced no pass")
        ended_at = time.monotonic()
        end_desktop(desktop, game)
        status = x11.exit_status_within(game, EXIT_SECONDS)
        took = time.monotonic() - ended_at
    check(status is not None, f"the game still ran {EXIT_SECONDS} s later")
    errors = game.stderr.read()
    check(status == expected, f"status {status}, not {expected}: {errors!r}")
    if expected == 1:
        # SDL 3 says its own word on a lost compositor first.
        check(sum(bool(LOST.fullmatch(line)) for line in errors.splitlines()) == 1,
              f"not one line of the game's saying what happened: {errors!r}")
    passes = check_session_replays(script, trace, replay)
    return f"status {status} after {took:.2f} s; {errors.strip() or 'nothing on stderr'}; " \
           f"the recording ends in pass {passes} and replays to it"


def message_box_ends(quorvel, folder):
    with XDesktop():
        game = x11.start_without_picture(Path(quorvel), folder, XDesktop.environment())
        check(wait_for(lambda: x11.message_box() or game.poll() is not None),
              "no message box came up for the missing picture")
        check(game.poll() is None, f"the game ended before its message box: {game.returncode}")
        game.send_signal(signal.SIGTERM)
        status = x11.exit_status_within(game, EXIT_SECONDS)
    check(status == -signal.SIGTERM, f"status {status} after SIGTERM, not {-signal.SIGTERM}")
    return f"status {status}"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("quorvel", type=Path)
    parser.add_argument("replay", type=Path)
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--sdl-library-path", type=Path, metavar="DIR")
    options = parser.parse_args()
    if options.sdl_library_path:
        game_libraries["LD_LIBRARY_PATH"] = str(options.sdl_library_path.resolve())
    quorvel, replay = str(options.quorvel.resolve()), str(options.replay.resolve())
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, x11.end_on_signal)
    if options.wayland and missing_tools():
        print(f"FAIL - not installed: {' '.join(missing_tools())} (scripts/install-deps.sh test)")
        return 1
    desktop_kind, cases = ((WaylandDesktop, WAYLAND_CASES) if options.wayland
                           else (XDesktop, X11_CASES))
    checks = [(what, lambda folder, end=end_desktop, status=expected:
               check_ending(desktop_kind, end, status, quorvel, replay, folder))
              for what, end_desktop, expected in cases]
    if not options.wayland:
        checks.append(("SIGTERM while the message box waits",
                       lambda folder: message_box_ends(quorvel, folder)))
    failures = 0
    try:
        for number, (what, run_check) in enumerate(checks, start=1):
            with tempfile.TemporaryDirectory(prefix="quorvel-loss-") as folder:
                try:
                    print(f"ok {number} - {what}: {run_check(Path(folder))}", flush=True)
                except (CheckFailed, SwayError, subprocess.SubprocessError) as failure:
                    failures += 1
                    print(f"not ok {number} - {what}: {failure}", flush=True)
    finally:
        x11.end_started_processes()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
