#!/usr/bin/env python3
"""Runs the Windows build of the game under Wine in a private X server and checks what a
player would see and do, with the helpers and checks of window_test.py.

Usage: wine_window_test.py QUORVEL_EXE [--wine LOADER]   (default /usr/lib/wine/wine64)

The checks, each reported on its own line:
  1 the window: titled "Quorvel", undecorated, covering the screen, kept out of the taskbar
  2 the crosshair 100 pixels ahead of the centre, "FPS: N" with N > 0 at the top left
  3 holding E scrolls the backdrop left under the ball; released, the ball comes to rest
  4 the pointer left of centre turns the crosshair round the ball
  5 Escape, and a close request from the window system, end the game with status 0
  6 a missing picture shows a message box and ends the game with status 1
  7 --help and --version, started from a console as Windows starts a GUI program (no
    standard handles), print in that console; piped, they print to the pipe
  8 --timedemo, --csv and --trace take file names in letters outside ASCII
  9 without a display, where Wine makes no window and gives no error code, the game says
    what it tried and that no reason was given, and ends with status 1 (run last: it ends
    the prefix's processes first)
 10 --vsync paces the game to the refresh rate Wine reports for the screen (60 Hz for Xvfb's,
    which names none; Wine's DwmFlush returns at once): the highest "FPS: N" read is within
    5 % of it (a busy machine may hold a reading below)
 11 the session's end (wineboot --end-session, as at log-off) ends a game that records its
    session with status 1 and a line on standard error; the recording ends with its end line
    "# the session ended in pass N", and the game traced the N - 1 passes before it

Wine runs in a prefix of its own, made at the start and removed at the end together with
every Wine process that ran in it. Nothing waits a time worked out from the game's speed.
"""

import argparse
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

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as shared  # noqa: E402  the X server, windows, screenshots and checks

from window_test import (AIM_DISTANCE, CENTRE_X, CENTRE_Y, SCREEN_HEIGHT, SCREEN_WIDTH,  # noqa: E402
                         CheckFailed, check, passed)

WINE_START_SECONDS = 60  # a Wine start may take seconds; making its prefix, about 8 here

wine_environment = {}


# ---------------------------------------------------------------- Wine

def wine_server(loader):
    return Path(loader).with_name("wineserver")


def make_prefix(loader, prefix):
    # No offers to install Mono and Gecko; no menu entries written into the real home folder.
    wine_environment.update(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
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


def parse_wine_arguments(description, target):
    """(TARGET, a path made absolute, and Wine's loader) from a Wine test's command line."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument(target, type=Path)
    parser.add_argument("--wine", default="/usr/lib/wine/wine64", metavar="LOADER")
    options = parser.parse_args()
    return getattr(options, target).resolve(), options.wine


def end_prefix_on_signals(loader):
    """Ends the prefix's processes, then the test's own, when the test is told to stop."""
    def end_on_signal(number, frame):
        end_prefix(loader)
        shared.end_on_signal(number, frame)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, end_on_signal)


def start_game(loader, executable, *arguments):
    return shared.start([loader, str(executable), *arguments], cwd=executable.parent,
                        env=wine_environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                        text=True)


# ---------------------------------------------------------------- windows

def shown_quorvel_windows():
    """(id, width, height) of every viewable window titled "Quorvel"."""
    return [(window, *shared.geometry(window)[2:]) for window in shared.windows_named("Quorvel")
            if shared.is_viewable(window)]


def game_window():
    """Wine gives message boxes no dialog type: the game's window is the one covering the
    screen, a message box any other."""
    for window, width, height in shown_quorvel_windows():
        if (width, height) == (SCREEN_WIDTH, SCREEN_HEIGHT):
            return window
    return None


def message_box():
    for window, width, height in shown_quorvel_windows():
        if (width, height) != (SCREEN_WIDTH, SCREEN_HEIGHT):
            return window
    return None


# ---------------------------------------------------------------- the checks

def check_window(game):
    window = shared.wait_for(game_window, WINE_START_SECONDS)
    check(window, f"no window titled \"Quorvel\" covered the screen within "
                  f"{WINE_START_SECONDS} seconds")
    shared.check_undecorated_full_screen(window)
    check(game.poll() is None, f"the game ended by itself with status {game.returncode}")
    passed(1, "an undecorated window titled \"Quorvel\" covers the screen")
    return window


def check_playing(loader, executable, xdisplay):
    game = start_game(loader, executable)
    check_window(game)

    shared.point_at(CENTRE_X, CENTRE_Y)
    centred = shared.shot_with_crosshair_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y,
                                            "pointer at the horizontal centre")
    glyphs = shared.font_glyphs()
    text = shared.wait_for(lambda: shared.frame_rate_shown(glyphs))
    check(text, "the top left never read \"FPS: \" and a number above 0")
    passed(2, f"the crosshair stands 100 px ahead of the centre; the top left reads {text!r}")

    moved, shift = shared.rolled_left_by_e(xdisplay, centred)
    mask = shared.read_bmp(executable.parent / "images" / "Player_Mask.bmp")
    shared.check_ball_centred(centred, moved, shift, mask)
    passed(3, f"holding E scrolled the backdrop {-shift} px left under the ball; released, "
              "the ball rests")

    shared.point_at(CENTRE_X - 180, CENTRE_Y)
    shared.shot_with_crosshair_at(CENTRE_X - AIM_DISTANCE, CENTRE_Y, "pointer 180 px left")
    passed(4, "the pointer 180 px left of centre turns the crosshair to the ball's left")

    xdisplay.key("Escape", down=True)
    xdisplay.key("Escape", down=False)
    status = shared.exit_status_within(game, shared.WAIT_SECONDS)
    check(status is not None, f"Escape did not end the game within {shared.WAIT_SECONDS} s")
    check(status == 0, f"Escape ended the game with status {status}: {game.stderr.read()}")
    passed(5, "Escape ends the game with status 0")


def check_close_request(loader, executable, xdisplay):
    game = start_game(loader, executable)
    window = shared.wait_for(game_window, WINE_START_SECONDS)
    check(window, "second run: no window titled \"Quorvel\" covered the screen")
    xdisplay.send_close_request(window)
    status = shared.exit_status_within(game, shared.WAIT_SECONDS)
    check(status is not None, "a close request (WM_DELETE_WINDOW) did not end the game "
                              f"within {shared.WAIT_SECONDS} s")
    check(status == 0, f"a close request ended the game with status {status}")
    passed(5, "a close request from the window system ends the game with status 0")


REPORTED_REFRESH = 60
PACE_WATCH_SECONDS = 3  # the frame rate is read this long after it first shows


def check_display_pace(loader, executable):
    game = start_game(loader, executable, "--vsync")
    check(shared.wait_for(game_window, WINE_START_SECONDS), "--vsync: no window covered the screen")
    glyphs = shared.font_glyphs()
    first = shared.wait_for(lambda: shared.frame_rate_shown(glyphs))
    check(first, "--vsync: the top left never read \"FPS: \" and a number above 0")
    readings = {first}
    deadline = time.monotonic() + PACE_WATCH_SECONDS
    while time.monotonic() < deadline:
        readings.add(shared.frame_rate_shown(glyphs) or first)
    rates = sorted(int(text.split()[-1]) for text in readings)
    # A busy machine may hold a reading below the pace, never above it.
    check(abs(rates[-1] - REPORTED_REFRESH) <= REPORTED_REFRESH * 0.05,
          f"--vsync: the frame rate read {rates}, at most {rates[-1]}, not {REPORTED_REFRESH}")
    shared.run("xdotool", "key", "Escape")
    status = shared.exit_status_within(game, shared.WAIT_SECONDS)
    check(status == 0, f"--vsync: Escape ended the game with status {status}")
    passed(10, f"with --vsync the frame rate read {rates}")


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
        check(game.poll() is None, "the game did not wait for its message box to be closed")
        shared.run("xdotool", "windowfocus", "--sync", box)
        shared.run("xdotool", "key", "Return")
        errors = shared.check_stopped_by_missing_picture(game, "under Wine", "Return")
        passed(6, f"a missing picture shows a message box, then ends the game with status 1: "
                  f"{errors.strip()}")


def console_output(loader, executable, *arguments):
    """What the game prints in a console, started by `start /wait` as Windows starts a GUI
    program from one: without standard handles of its own. The console is Wine's, on a
    pseudo-terminal. Returns (exit status, the text shown)."""
    leader, follower = os.openpty()
    try:
        game = shared.start([loader, "start", "/wait", "/unix", str(executable), *arguments],
                            env=wine_environment, stdin=follower, stdout=follower,
                            stderr=follower)
        os.close(follower)
        # Read while the game runs: Wine's console writes a dozen bytes of escapes a letter,
        # and a terminal nobody reads fills up and holds its writer.
        shown = b""
        deadline = time.monotonic() + WINE_START_SECONDS
        while time.monotonic() < deadline:
            if not select.select([leader], [], [], 0.1)[0]:
                if game.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closed with its last writer
                break
            if not chunk:
                break
            shown += chunk
        status = shared.exit_status_within(game, max(deadline - time.monotonic(), 1))
    finally:
        os.close(leader)
    # Wine's console draws with terminal escapes, spaces as moves of the cursor to the right;
    # the text is what is left.
    text = re.sub(r"\x1b\[(\d*)C", lambda move: " " * int(move.group(1) or 1),
                  shown.decode(errors="replace"))
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return status, text.replace("\r", "")


def check_console(loader, executable):
    status, help_text = console_output(loader, executable, "--help")
    check(status == 0, f"--help in a console ended with status {status}")
    check("Usage: quorvel" in help_text and "--max-fps" in help_text,
          f"--help printed nothing like the options in the console: {help_text[:200]!r}")
    status, version = console_output(loader, executable, "--version")
    check(status == 0 and re.fullmatch(r"\s*\d+\.\d+\.\d+\s*", version),
          f"--version in a console gave status {status} and printed {version!r}")
    piped = subprocess.run([loader, str(executable), "--version"], env=wine_environment,
                           capture_output=True, timeout=WINE_START_SECONDS)
    check(re.fullmatch(rb"\d+\.\d+\.\d+\n", piped.stdout),
          f"--version into a pipe printed {piped.stdout!r}")
    passed(7, f"--help and --version print in the console that started the game "
              f"(version {version.strip()}) and into a pipe")


def check_non_ascii_names(loader, executable):
    passes = 40
    with tempfile.TemporaryDirectory(prefix="quorvel-ünïcode ") as folder:
        folder = Path(folder)
        script, csv, trace = "démo ü.txt", "tëmps ø.csv", "träce ß.txt"
        (folder / script).write_text(f"size 640 480\nstart\nkey down 69\nframes {passes}\n",
                                     encoding="utf-8")
        game = shared.start([loader, str(executable), "--timedemo", script, "--csv", csv,
                             "--trace", trace], cwd=folder, env=wine_environment,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        status = shared.exit_status_within(game, WINE_START_SECONDS)
        out, errors = game.communicate()
        check(status == 0, f"the timed demo {script!r} ended with status {status}: "
                           f"{errors.decode(errors='replace').strip()}")
        summary = out.decode("utf-8")
        check(f"timedemo {script}: {passes} passes" in summary,
              f"the summary does not name {script!r} with {passes} passes: {summary!r}")
        for name, lines in ((csv, passes + 1), (trace, passes)):
            check((folder / name).exists(), f"no file {name!r} was written")
            written = (folder / name).read_bytes().count(b"\n")
            check(written == lines, f"{name!r} holds {written} lines, not {lines}")
    passed(8, f"--timedemo {script!r} --csv {csv!r} --trace {trace!r}: read and written")


def check_end_session(loader, executable):
    with tempfile.TemporaryDirectory(prefix="quorvel-end-session-") as folder:
        script, trace = Path(folder) / "session.txt", Path(folder) / "session.trace"
        game = shared.start([loader, str(executable), "--record", str(script), "--trace",
                             str(trace)], cwd=executable.parent, env=wine_environment,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        check(shared.wait_for(lambda: trace.exists() and trace.stat().st_size > 0,
                              WINE_START_SECONDS), "the game traced no pass")
        subprocess.run([loader, "wineboot", "--end-session"], env=wine_environment,
                       capture_output=True, timeout=WINE_START_SECONDS)
        status = shared.exit_status_within(game, shared.WAIT_SECONDS)
        errors = game.stderr.read().strip()
        check(status == 1 and "session" in errors,
              f"the session's end left the game with status {status}: {errors!r}")
        end = re.search(r"# the session ended in pass (\d+)\n\Z", script.read_text())
        check(end, f"the recording lacks its end line: {script.read_text()[-120:]!r}")
        traced = trace.read_text().count("\n")
        check(traced == int(end.group(1)) - 1,
              f"the session ended in pass {end.group(1)}, and {traced} passes were traced")
        passed(10, f"wineboot --end-session: status 1, {errors!r}; the recording ends in pass "
                   f"{end.group(1)}")


def check_no_display(loader, executable):
    # A prefix whose desktop runs on a display lends it to the game; without one running,
    # the game's window has nowhere to go.
    end_prefix(loader)
    environment = {name: value for name, value in wine_environment.items() if name != "DISPLAY"}
    game = shared.start([loader, str(executable)], cwd=executable.parent, env=environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    status = shared.exit_status_within(game, WINE_START_SECONDS)
    errors = game.stderr.read().strip()
    check(status == 1, f"without a display the game ended with status {status}: {errors!r}")
    check("cannot create a borderless window" in errors and "no reason" in errors and
          "success" not in errors.lower(),
          f"without a display the game's report does not say what it tried and that no "
          f"reason was given: {errors!r}")
    passed(9, f"without a display: {errors}")


def main():
    executable, loader = parse_wine_arguments(__doc__, "executable")
    end_prefix_on_signals(loader)
    prefix = Path(tempfile.mkdtemp(prefix="quorvel-wine-"))
    try:
        os.environ["DISPLAY"] = shared.start_x_server()
        xdisplay = shared.XDisplay()
        try:
            make_prefix(loader, prefix)
            shared.attempt(check_playing, loader, executable, xdisplay)
            shared.attempt(check_close_request, loader, executable, xdisplay)
            shared.attempt(check_missing_picture, loader, executable)
            shared.attempt(check_console, loader, executable)
            shared.attempt(check_non_ascii_names, loader, executable)
            shared.attempt(check_display_pace, loader, executable)
            shared.attempt(check_end_session, loader, executable)
            shared.attempt(check_no_display, loader, executable)
        finally:
            xdisplay.close()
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
