#!/usr/bin/env python3
"""Installs the Windows installer under Wine as a player would, upgrades it, plays the
installed game and uninstalls it, in a Wine prefix and an X server of its own.

Usage: msi_test.py WINDOWS_BUILD [--wine LOADER]   (default /usr/lib/wine/wine64)

It builds three installers of the game in WINDOWS_BUILD with scripts/make-msi.sh: one of an
older version, one of the project's version, and that one rebuilt (a new product code).
The checks, each reported on its own line:
  1 msiexec /i /qn installs the older one, then the current one replaces it in place: one
    entry in the installed programs, with the version, the publisher and the icon; the game,
    its pictures, the README and the licence in Program Files\\Quorvel; a Start-menu shortcut,
    and a second one that starts the game with --vsync
  2 installing the same installer again changes no file's bytes (but for the file-system times
    a shortcut caches of its target); the rebuilt one of the same version replaces it in
    place; the older one is refused and changes nothing
  3 the installed quorvel.exe plays a timed demo to its summary
  4 the entry's own uninstall command (msiexec /x{product code} /qn) leaves no file of the
    game in the prefix: not in Program Files, not in the Start menu, not the icon

Wine's msiexec would run winemenubuilder, which writes menu entries into the real home
folder; the prefix turns it off. Wine hands on only the low 8 bits of msiexec's answer
(1603, "fatal error", arrives as 67).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import window_test as shared  # noqa: E402  the X server, processes and checks
import wine_window_test as wine  # noqa: E402  the Wine prefix

from window_test import CheckFailed, check, passed  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
OLDER_VERSION = "0.9.0"
PACED_SHORTCUT = "Quorvel at the Display's Pace.lnk"  # the second, with --vsync
INSTALL_SECONDS = 120
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
SHIPPED = ("quorvel.exe", "README.md", "LICENSE", "images/Player_Mask.bmp", "images/Player.bmp",
           "images/BallMap.bmp", "images/TestTile.bmp")


def project_version():
    return re.search(r"^project\(Quorvel VERSION (\S+)", (SOURCE / "CMakeLists.txt").read_text(),
                     re.M).group(1)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def make_installer(build, output, *version):
    shared.run(str(SOURCE / "scripts" / "make-msi.sh"), str(build), str(output), *version)
    return output


def wine_run(loader, *arguments):
    """(exit status as Wine hands it on, standard output) of a Wine program."""
    result = subprocess.run([loader, *arguments], env=wine.wine_environment, capture_output=True,
                            text=True, timeout=INSTALL_SECONDS)
    return result.returncode, result.stdout


def msiexec(loader, *arguments):
    return wine_run(loader, "msiexec", *arguments, "/qn")[0]


def installed_entries(loader):
    """{product code: {value name: data}} of every Quorvel entry in the installed programs."""
    _, listing = wine_run(loader, "reg", "query", UNINSTALL_KEY, "/s")
    entries = {}
    for block in listing.replace("\r", "").split("\n\n"):
        key = re.search(r"\\Uninstall\\(\{[0-9A-F-]+\})", block)
        values = dict(re.findall(r"^[ \t]+(\w+)[ \t]+REG_\w+[ \t]*(.*)$", block, re.M))
        if key and values.get("DisplayName") == "Quorvel":
            entries[key.group(1)] = values
    return entries


def the_entry(loader, version):
    entries = installed_entries(loader)
    check(len(entries) == 1, f"the installed programs list {len(entries)} Quorvel entries")
    code, values = next(iter(entries.items()))
    check(values.get("DisplayVersion") == version,
          f"the installed entry has version {values.get('DisplayVersion')}, not {version}")
    return code, values


def program_folder(prefix):
    return prefix / "drive_c" / "Program Files" / "Quorvel"


# A shortcut caches what it found of its target's file system as it was saved: the target's
# times in its header (bytes 0x1C to 0x33) and, in the items of its ID list, the sizes and times
# of the target and of each folder on its way. Installing again moves those times, so a
# shortcut is compared by the rest: where it points, with which arguments and icon.
HEADER_SIZE = 0x4C
HEADER_TIMES = slice(0x1C, 0x34)
HAS_ID_LIST = 0x1


def without_cached_target(path, data):
    if data is None or not path.lower().endswith(".lnk"):
        return data
    flags = int.from_bytes(data[0x14:0x18], "little")
    rest = HEADER_SIZE
    if flags & HAS_ID_LIST:
        rest += 2 + int.from_bytes(data[HEADER_SIZE:HEADER_SIZE + 2], "little")
    return data[:HEADER_TIMES.start] + data[HEADER_TIMES.stop:HEADER_SIZE] + data[rest:]


def files_of_game(prefix):
    """Every path in the prefix whose name mentions the game, with a file's bytes."""
    return {str(path.relative_to(prefix)): path.read_bytes() if path.is_file() else None
            for path in (prefix / "drive_c").rglob("*")
            if "quorvel" in str(path.relative_to(prefix)).lower() and not path.is_symlink()}


def check_install_and_upgrade(loader, prefix, older, current, version):
    check(msiexec(loader, "/i", windows_path(older)) == 0, "the older installer failed")
    the_entry(loader, OLDER_VERSION)
    check(msiexec(loader, "/i", windows_path(current)) == 0, "the upgrade failed")
    code, values = the_entry(loader, version)
    check(values.get("Publisher") == "The Quorvel developers",
          f"the entry's publisher is {values.get('Publisher')}")
    missing = [name for name in SHIPPED if not (program_folder(prefix) / name).is_file()]
    check(not missing, f"Program Files\\Quorvel lacks {missing}")
    _, products = wine_run(loader, "reg", "query", PRODUCTS_KEY, "/s", "/v", "ProductIcon")
    icon = re.search(r"ProductIcon\s+REG_SZ\s+C:\\(.*quorvel\.ico)", products)
    check(icon and (prefix / "drive_c" / icon.group(1).replace("\\", "/")).is_file(),
          "the installed program has no icon")
    shortcuts = list((prefix / "drive_c").rglob("Start Menu/Programs/Quorvel.lnk"))
    check(len(shortcuts) == 1, f"the Start menu holds {len(shortcuts)} Quorvel shortcuts")
    paced = list((prefix / "drive_c").rglob(f"Start Menu/Programs/{PACED_SHORTCUT}"))
    check(len(paced) == 1 and "--vsync".encode("utf-16-le") in paced[0].read_bytes(),
          f"the Start menu holds no {PACED_SHORTCUT} starting the game with --vsync")
    passed(1, f"{OLDER_VERSION} installed, then {version} replaced it ({code}) with its icon "
              f"and Start-menu shortcuts, the second with --vsync")


def check_reinstalls(loader, prefix, older, current, rebuilt, version):
    code, _ = the_entry(loader, version)
    before = files_of_game(prefix)
    check(msiexec(loader, "/i", windows_path(current)) == 0, "installing the same one again failed")
    check(the_entry(loader, version)[0] == code, "installing the same one again changed the entry")
    after = files_of_game(prefix)
    changed = sorted(path for path in before.keys() | after.keys()
                     if without_cached_target(path, before.get(path))
                     != without_cached_target(path, after.get(path)))
    check(not changed, f"installing the same one again changed {changed}")
    check(msiexec(loader, "/i", windows_path(rebuilt)) == 0, "the rebuilt installer failed")
    new_code, _ = the_entry(loader, version)
    check(new_code != code, "the rebuilt installer kept the product code")
    status = msiexec(loader, "/i", windows_path(older))
    check(status == 1603 % 256, f"the older installer over the newer answered {status}, not 1603")
    check(the_entry(loader, version)[0] == new_code, "the refused downgrade changed the entry")
    passed(2, "the same installer again changes nothing; a rebuilt one replaces it; an older "
              "one is refused with 1603")


def check_playing(loader, prefix, scratch):
    demo = scratch / "demo.txt"
    demo.write_text("size 640 480\nstart\nkey down 69\nframes 40\nkey up 69\nframes 20\n")
    game = windows_path(program_folder(prefix) / "quorvel.exe").replace(
        windows_path(prefix / "drive_c"), "C:")
    status, summary = wine_run(loader, game, "--timedemo", windows_path(demo))
    check(status == 0 and re.match(r"timedemo .*: 60 passes in ", summary),
          f"the installed game answered {status}: {summary.strip()}")
    passed(3, f"the installed game played the demo: {summary.strip()}")


def check_uninstall(loader, prefix):
    code, values = the_entry(loader, project_version())
    command = values.get("UninstallString", "")
    check(command.lower() == f"msiexec.exe /x{code}".lower(),
          f"the entry's uninstall command is {command}")
    check(msiexec(loader, f"/x{code}") == 0, "the uninstall failed")
    check(not installed_entries(loader), "the uninstall left the entry")
    left = sorted(files_of_game(prefix))
    check(not left, f"the uninstall left {left}")
    passed(4, "the entry's uninstall command removed every file of the game")


def main():
    build, loader = wine.parse_wine_arguments(__doc__, "build")
    wine.end_prefix_on_signals(loader)
    scratch = Path(tempfile.mkdtemp(prefix="quorvel-msi-"))
    prefix = scratch / "wine"
    try:
        version = project_version()
        older = make_installer(build, scratch / "older.msi", OLDER_VERSION)
        current = make_installer(build, scratch / "current.msi")
        rebuilt = make_installer(build, scratch / "rebuilt.msi")
        os.environ["DISPLAY"] = shared.start_x_server()
        wine.make_prefix(loader, prefix)
        check_install_and_upgrade(loader, prefix, older, current, version)
        check_reinstalls(loader, prefix, older, current, rebuilt, version)
        check_playing(loader, prefix, scratch)
        check_uninstall(loader, prefix)
    except (CheckFailed, subprocess.TimeoutExpired) as failure:
        shared.failures.append(str(failure))
        print(f"FAIL - {failure}", flush=True)
    finally:
        wine.end_prefix(loader)
        shared.end_started_processes()
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if shared.failures else 0)


if __name__ == "__main__":
    main()
