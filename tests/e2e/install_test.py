#!/usr/bin/env python3
"""Installs a built game as `make install` does, into a staging folder (DESTDIR) inside the
build folder, plays the installed game in a private X server and uninstalls it again.

Usage: install_test.py BUILD_DIR

The checks, each reported on its own line:
  1 the install writes the game, its pictures, the bin link, the desktop entry, the AppStream
    metadata, the icons and the manual page, and its manifest lists exactly the files it wrote
  2 the desktop entry passes desktop-file-validate and the metadata appstreamcli validate;
    the manual page names every option --help lists
  3 every icon is a PNG of its size, showing the ball with the corners transparent
  4 the game, started by its bin path from another folder, shows its frame: the crosshair
    100 pixels ahead of the centre and "FPS: N"; Escape ends it with status 0
  5 the uninstall removes every file it installed and the game's own folder

Every process the test starts is ended by its id when the test ends, however it ends.
"""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as shared  # noqa: E402  the X server, windows, screenshots and checks

from window_test import AIM_DISTANCE, CENTRE_X, CENTRE_Y, check, passed  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
PREFIX = "/usr/local"
ICON_SIDES = (32, 64, 128, 256)
IMAGES = ("Player_Mask.bmp", "Player.bmp", "BallMap.bmp", "TestTile.bmp")
APP_ID = "io.github.quorvel.Quorvel"


def installed_files(prefix):
    """What an install under PREFIX writes, relative to it."""
    return {"bin/quorvel", "lib/quorvel/quorvel", f"share/applications/{APP_ID}.desktop",
            f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man6/quorvel.6",
            *(f"lib/quorvel/images/{image}" for image in IMAGES),
            *(f"share/icons/hicolor/{side}x{side}/apps/quorvel.png" for side in ICON_SIDES)}


def files_below(root):
    """Every file and link below root, relative to it."""
    return {str(path.relative_to(root)) for path in root.rglob("*")
            if path.is_file() or path.is_symlink()}


def check_install(build, stage, manifest):
    env = dict(os.environ, DESTDIR=str(stage))
    result = subprocess.run([SOURCE / "scripts" / "install.sh", build, PREFIX, manifest],
                            env=env, capture_output=True, text=True)
    check(result.returncode == 0, f"the install failed with status {result.returncode}: "
                                  f"{result.stderr.strip()}")
    root = stage / PREFIX.lstrip("/")
    found = files_below(stage)
    expected = {str(Path(PREFIX.lstrip("/")) / name) for name in installed_files(PREFIX)}
    check(found == expected, f"the install wrote {sorted(found - expected)} beyond what was "
                             f"expected and lacks {sorted(expected - found)}")
    listed = {str(Path(line).relative_to(stage)) for line in manifest.read_text().splitlines()
              if line}
    check(listed == found, f"the manifest lists {sorted(listed ^ found)} wrongly")
    link = root / "bin" / "quorvel"
    check(link.is_symlink() and not os.path.isabs(os.readlink(link)),
          "bin/quorvel is not a relative link")
    check(link.resolve() == (root / "lib" / "quorvel" / "quorvel").resolve(),
          f"bin/quorvel points at {os.readlink(link)}")
    passed(1, f"the install wrote {len(found)} files under {PREFIX}, all in its manifest")
    return root


def check_desktop_entry_and_manual(root):
    entry = root / "share" / "applications" / f"{APP_ID}.desktop"
    shared.run("desktop-file-validate", str(entry))
    shared.run("appstreamcli", "validate", "--no-net",
               str(root / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"))
    text = entry.read_text()
    check(re.search(r"^Exec=quorvel$", text, re.M) and re.search(r"^Icon=quorvel$", text, re.M),
          "the desktop entry does not start quorvel with its icon")
    check(re.search(r"^\[Desktop Action DisplayPaced\]\nName=Play at the display's pace\n"
                    r"Exec=quorvel --vsync$", text, re.M)
          and re.search(r"^Actions=.*\bDisplayPaced;", text, re.M),
          "the desktop entry has no action \"Play at the display's pace\" running quorvel --vsync")
    help_text = shared.run(str(root / "bin" / "quorvel"), "--help")
    options = set(re.findall(r"--[a-z-]+", help_text))
    check(len(options) >= 6, f"--help lists only {sorted(options)}")
    manual = (root / "share" / "man" / "man6" / "quorvel.6").read_text().replace("\\-", "-")
    missing = sorted(option for option in options if option not in manual)
    check(not missing, f"the manual page lacks {missing}")
    passed(2, f"the desktop entry, with its action at the display's pace, and the metadata are "
              f"valid; the manual page names all {len(options)} options")


def png_pixels(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without filters."""
    data = path.read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        check(zlib.crc32(kind + body) == struct.unpack(">I", data[at + 8 + length:at + 12 +
                                                                  length])[0],
              f"{path}: the CRC of chunk {kind} is wrong")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    check((depth, colour) == (8, 6), f"{path}: not 8-bit RGBA")
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        check(row[0] == 0, f"{path}: row {y} is filtered")
        rows.append([tuple(row[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def check_icons(root):
    for side in ICON_SIDES:
        path = root / "share" / "icons" / "hicolor" / f"{side}x{side}" / "apps" / "quorvel.png"
        width, height, rows = png_pixels(path)
        check((width, height) == (side, side), f"{path} is {width} x {height}")
        check(rows[0][0][3] == 0 and rows[side - 1][side - 1][3] == 0,
              f"{path}: the corners are not transparent")
        centre = rows[side // 2][side // 2]
        check(centre[3] == 255 and centre[:3] != (0, 0, 0), f"{path}: no ball at the centre")
    passed(3, f"the icons are PNGs of {', '.join(map(str, ICON_SIDES))} pixels showing the ball")


def check_playing(root):
    with tempfile.TemporaryDirectory() as elsewhere:
        game = shared.start([str(root / "bin" / "quorvel")], cwd=elsewhere,
                            stderr=subprocess.PIPE, text=True)
        window = shared.wait_for(shared.game_window)
        check(window, f"no window titled \"Quorvel\" appeared within {shared.WAIT_SECONDS} s: "
                      f"{game.stderr.read() if game.poll() is not None else ''}")
        shared.point_at(CENTRE_X, CENTRE_Y)
        shared.shot_with_crosshair_at(CENTRE_X + AIM_DISTANCE, CENTRE_Y, "the installed game")
        glyphs = shared.font_glyphs()
        text = shared.wait_for(lambda: shared.frame_rate_shown(glyphs))
        check(text, "the installed game never showed \"FPS: \" and a number above 0")
        shared.run("xdotool", "key", "Escape")
        status = shared.exit_status_within(game, shared.WAIT_SECONDS)
        check(status == 0, f"Escape ended the installed game with status {status}")
    passed(4, f"started as {PREFIX}/bin/quorvel from another folder, the game shows its frame "
              f"({text}); Escape ends it")


def check_uninstall(stage, manifest):
    shared.run(str(SOURCE / "scripts" / "uninstall.sh"), str(manifest))
    left = files_below(stage)
    check(not left, f"the uninstall left {sorted(left)}")
    check(not (stage / PREFIX.lstrip("/") / "lib" / "quorvel").exists(),
          "the uninstall left the game's folder lib/quorvel")
    check(not manifest.exists(), "the uninstall left its manifest")
    passed(5, "the uninstall removed every installed file and the game's folder")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path)
    options = parser.parse_args()
    build = options.build.resolve()
    stage = build / "install-test"
    manifest = build / "install-test-manifest.txt"
    shutil.rmtree(stage, ignore_errors=True)
    stage.mkdir()

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, shared.end_on_signal)
    try:
        shared.install_missing_tools()
        root = check_install(build, stage, manifest)
        shared.attempt(check_desktop_entry_and_manual, root)
        shared.attempt(check_icons, root)
        os.environ["SDL_VIDEODRIVER"] = "x11"
        os.environ["DISPLAY"] = shared.start_x_server()
        shared.attempt(check_playing, root)
        shared.attempt(check_uninstall, stage, manifest)
    except shared.CheckFailed as failure:
        shared.failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        shared.end_started_processes()
        shutil.rmtree(stage, ignore_errors=True)
    sys.exit(1 if shared.failures else 0)


if __name__ == "__main__":
    main()
