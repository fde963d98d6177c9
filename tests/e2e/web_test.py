#!/usr/bin/env python3
"""Plays the web page in headless Chromium and checks what a player would see and do.

Usage: web_test.py SITE_FOLDER QUORVEL_REPLAY [--node NODE]

SITE_FOLDER holds index.html and the module; QUORVEL_REPLAY is the replay tool, native or
quorvel-replay.js (run with NODE). The checks, each reported on its own line:
  1 the page: titled "Quorvel", one canvas filling the viewport at one pixel per CSS pixel,
    no scrollbar; a smaller viewport gives a smaller canvas
  2 the first frame equals quorvel-replay's shot of the same size, frame-rate text aside
  3 "FPS: N" with N > 0 at the top left, read glyph by glyph with the game's own font
  4 the pointer turns the crosshair; holding E scrolls the backdrop; released, it stops
  5 Escape ends the game: the page says so, and no key changes the canvas after it
  6 a session played with ?record&trace, in which the page loses the focus while E is held
    and the viewport shrinks, is recorded with the key-up that the blur gave and the new size,
    and the native replay of the recording gives the page's own trace, pass for pass
  7 ?timedemo=tour plays the shipped demo to its end, shows its summary on the page and in
    the console, and its trace is quorvel-replay's of demos/tour.txt, pass for pass
  7b a demo file the page does not ship, picked with the page's file control after Escape,
    plays likewise to quorvel-replay's trace of it
  8 a missing picture shows the page's message naming it, and the game does not start

Nothing waits a time worked out from the game's speed: the canvas is read until what is
expected shows. The browser is ended by its id when the test ends, however it ends.
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chromium import WAIT_SECONDS, Browser, BrowserError, Site, wait_for  # noqa: E402
from demo_test import SUMMARY, bmp_rgb, check_replay_of_session, without_fps  # noqa: E402
from window_test import (STILL_SECONDS, STRIP_ROWS, CheckFailed, backdrop_shifts,  # noqa: E402
                         check, check_crosshair_at, font_glyphs, read_text, wait_until_still,
                         white_pixels_near)

WIDTH, HEIGHT = 1280, 1024  # the viewport, as window_test.py's screen
SMALLER = (1000, 700)
FPS_BOX = (96, 16)  # the frame-rate text's corner, left out of comparisons

KEYS = {"E": ("KeyE", "e", 69), "S": ("KeyS", "s", 83), "Escape": ("Escape", "Escape", 27),
        "Up": ("ArrowUp", "ArrowUp", 38)}


class CanvasShot:
    """The canvas's pixels, all of them or some rows, as window_test.py reads the screen."""

    def __init__(self, page, rows=None):
        self.rows = {}
        for y in rows if rows is not None else [None]:
            if y is None:
                data = page.canvas_pixels(0, 0, WIDTH, HEIGHT)
                self.rows = {r: data[r * WIDTH * 3:(r + 1) * WIDTH * 3] for r in range(HEIGHT)}
            else:
                self.rows[y] = page.canvas_pixels(0, y, WIDTH, 1)

    def pixel(self, x, y):
        return self.rows[y][x * 3:x * 3 + 3]

    def row(self, y, x_from, x_to):
        return self.rows[y][x_from * 3:x_to * 3]


def strip(page):
    shot = CanvasShot(page, STRIP_ROWS)
    return [shot.row(y, 0, WIDTH) for y in STRIP_ROWS], 3


def key(page, name, down):
    code, key_name, key_code = KEYS[name]
    page.key(code, key_name, key_code, down)


def hold_e_until_scrolled(page):
    """Holds E until the backdrop's rows scroll, then releases it; whether they scrolled."""
    before = strip(page)
    key(page, "E", True)
    try:
        return wait_for(lambda: backdrop_shifts(before, strip(page)) != [0])
    finally:
        key(page, "E", False)


def state(page):
    return page.evaluate("window.quorvelPage ? quorvelPage.state : 'loading'")


def open_game(browser, site, query="", size=(WIDTH, HEIGHT), before_load=()):
    page = browser.open(site.url("index.html" + query), *size, before_load)
    check(wait_for(lambda: state(page) != "loading" and state(page) != "starting"
                   and page.evaluate("document.getElementById('canvas').width") > 0),
          f"the page{query} did not start the game: {state(page)}")
    return page


def replay(tool, node, script, cwd):
    command = [node, tool] if tool.endswith(".js") else [tool]
    run = subprocess.run([*command, str(script)], capture_output=True, text=True, cwd=cwd)
    check(run.returncode == 0, f"{' '.join(command)} {script}: status {run.returncode}, "
                               f"{run.stderr.strip()}\n{script.read_text()}")
    return run.stdout


def check_page_fills_viewport(browser, site):
    page = open_game(browser, site)
    check(page.evaluate("document.title") == "Quorvel", "the page is not titled Quorvel")
    layout = page.evaluate(
        "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height, c.width, c.height, innerWidth, innerHeight,"
        " document.documentElement.scrollWidth, document.documentElement.scrollHeight,"
        " document.querySelectorAll('canvas').length]; })()")
    check(layout == [0, 0, WIDTH, HEIGHT, WIDTH, HEIGHT, WIDTH, HEIGHT, WIDTH, HEIGHT, 1],
          f"the canvas does not fill the viewport {WIDTH}x{HEIGHT} one to one: {layout}")
    page.send("Emulation.setDeviceMetricsOverride", width=SMALLER[0], height=SMALLER[1],
              deviceScaleFactor=1, mobile=False)
    check(wait_for(lambda: page.evaluate(
        "[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        == list(SMALLER)), f"the canvas did not follow the viewport to {SMALLER}")
    page.close()


def check_first_frame(browser, site, tool, node, folder):
    (folder / "first.txt").write_text(f"size {WIDTH} {HEIGHT}\nstart\nframes 1\nshot first.bmp\n")
    replay(tool, node, folder / "first.txt", folder)
    expected = bmp_rgb(folder / "first.bmp")
    page = open_game(browser, site)
    shot = CanvasShot(page)
    differing = sum(
        shot.pixel(x, y) != expected[y][x * 3:x * 3 + 3]
        for y in range(HEIGHT) if shot.row(y, 0, WIDTH) != expected[y]
        for x in range(FPS_BOX[0] if y < FPS_BOX[1] else 0, WIDTH))
    check(differing == 0, f"the first frame differs from quorvel-replay's shot in {differing} "
                          "pixels outside the frame-rate text")
    return page


def check_fps_text(page, glyphs):
    def counted():
        text = read_text(CanvasShot(page, range(13)), glyphs)
        return text if re.fullmatch(r"FPS: [1-9]\d*", text) else None
    text = wait_for(counted)
    check(text, "no \"FPS: N\" with N > 0 at the top left: "
                f"{read_text(CanvasShot(page, range(13)), glyphs)!r}")
    return text


def check_pointer_and_e(page):
    centre_x, centre_y = WIDTH // 2, HEIGHT // 2
    # Heading 0 to start with: the crosshair 100 pixels right of the ball's centre.
    check_crosshair_at(CanvasShot(page), centre_x + 100, centre_y, "at start")
    # 90 pixels right of the centre: heading 90, the crosshair 100 pixels below the ball.
    page.move_pointer(centre_x + 90, centre_y)
    check(wait_for(lambda: len(white_pixels_near(CanvasShot(page), centre_x, centre_y + 100)) >= 5),
          "the pointer did not turn the crosshair below the ball")
    check_crosshair_at(CanvasShot(page), centre_x, centre_y + 100, "heading 90")
    page.move_pointer(centre_x, centre_y)
    check(wait_for(lambda: len(white_pixels_near(CanvasShot(page), centre_x + 100, centre_y)) >= 5),
          "the pointer back at the centre did not turn the crosshair back")
    check(hold_e_until_scrolled(page), "holding E did not scroll the backdrop")
    wait_until_still(lambda: strip(page), "E released", WAIT_SECONDS)


def check_escape_ends(page):
    key(page, "Escape", True)
    check(wait_for(lambda: state(page) == "ended"), f"Escape did not end the game: {state(page)}")
    message = page.evaluate("document.getElementById('message').hidden ? '' : "
                            "document.getElementById('message').textContent")
    check("The game has ended." in message and "Play again" in message,
          f"the page does not say the game ended and offer to start again: {message!r}")
    before = CanvasShot(page, STRIP_ROWS).rows
    for name in ("E", "S", "Up"):
        key(page, name, True)
    page.move_pointer(10, 10)
    time.sleep(STILL_SECONDS)
    for name in ("E", "S", "Up"):
        key(page, name, False)
    check(CanvasShot(page, STRIP_ROWS).rows == before, "a key changed the canvas after Escape")


def check_record_and_replay(browser, site, tool, node, folder):
    page = open_game(browser, site, "?record&trace")
    page.move_pointer(WIDTH // 2 + 30, 300)
    before = strip(page)
    key(page, "E", True)
    check(wait_for(lambda: backdrop_shifts(before, strip(page)) != [0]),
          "holding E did not scroll the backdrop")
    # The page loses the focus with E held: the game must hear E go up.
    page.evaluate("window.dispatchEvent(new FocusEvent('blur'))")
    wait_until_still(lambda: strip(page), "blur with E held", WAIT_SECONDS)
    page.send("Emulation.setDeviceMetricsOverride", width=SMALLER[0], height=SMALLER[1],
              deviceScaleFactor=1, mobile=False)
    check(wait_for(lambda: page.evaluate("document.getElementById('canvas').width")
                   == SMALLER[0]), "the recorded game did not follow the viewport")
    key(page, "S", True)
    key(page, "S", False)
    page.move_pointer(WIDTH // 2 - 200, 600)
    key(page, "Escape", True)
    check(wait_for(lambda: state(page) == "ended"), "Escape did not end the recorded game")
    files = page.evaluate("quorvelPage.files")
    page.close()
    recorded, traced = files.get("quorvel-session.txt", ""), files.get("quorvel-trace.txt", "")
    check(recorded.startswith("# Quorvel "), f"no recording offered: {sorted(files)}")
    lines = recorded.splitlines()
    for line in ("key down 69", "key up 69", f"size {SMALLER[0]} {SMALLER[1]}", "key down 27"):
        check(line in lines, f"the recording lacks {line!r} (E held, E released by the blur, "
                             f"the smaller viewport, Escape):\n{recorded}")
    (folder / "session.txt").write_text(recorded)
    replayed = replay(tool, node, folder / "session.txt", folder).splitlines()
    traced = traced.splitlines()
    check_replay_of_session(traced, replayed)
    return len(traced)


def check_demo_played(page, name, script, tool, node, folder):
    """The page has played `script` as a timed demo labelled `name`, with ?trace: its summary
    is on the page and in the console, and its trace is quorvel-replay's."""
    summary = page.evaluate("quorvelPage.summary")
    message = page.evaluate("document.getElementById('message-text').textContent")
    logged = [text for kind, text in page.console if text.startswith("timedemo ")]
    trace = page.evaluate("quorvelPage.files['quorvel-trace.txt']")
    page.close()
    check(trace is not None, f"the page offers no trace of {name}")
    trace = trace.splitlines()
    check(SUMMARY.match(summary) and summary.startswith(f"timedemo {name}: "),
          f"no summary of the demo: {summary!r}")
    check(summary in message, f"the page does not show the summary: {message!r}")
    check(logged[-1:] == [summary], f"the console has {logged}, not the summary")
    replayed = replay(tool, node, script, folder).splitlines()
    check(int(SUMMARY.match(summary).group(1)) == len(trace),
          f"the summary counts other than the {len(trace)} passes traced")
    check(len(replayed) >= len(trace) and all(
        without_fps(ours) == without_fps(theirs) for ours, theirs in zip(trace, replayed)),
        f"the page's trace of {name} is not quorvel-replay's")
    return summary


def check_timedemo(browser, site, tool, node, folder, demo):
    page = open_game(browser, site, "?timedemo=tour&trace")
    check(wait_for(lambda: state(page) == "ended", 120), "the timed demo did not end")
    return check_demo_played(page, "tour", demo, tool, node, folder)


def settled_state(page):
    """The game's state and the page's query, read in one evaluation so that both come from
    the same document; None while the tab is between two documents."""
    try:
        return page.evaluate("[window.quorvelPage ? quorvelPage.state : 'loading', "
                             "location.search]")
    except BrowserError:
        return None


def check_picked_demo(browser, site, tool, node, folder, script):
    """A demo the page does not ship, as a session recorded on another system would be, picked
    with the page's file control once the game has ended, plays to quorvel-replay's trace."""
    picked = folder / "a session from elsewhere.txt"
    shutil.copyfile(script, picked)
    page = open_game(browser, site, "?trace")
    key(page, "Escape", True)
    check(wait_for(lambda: state(page) == "ended"), "Escape did not end the game")
    document = page.send("DOM.getDocument")
    picker = page.send("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#pick")
    page.send("DOM.setFileInputFiles", nodeId=picker["nodeId"], files=[str(picked)])
    # The old document stays "ended" until the new one is in: only the state of the document
    # whose address names the demo counts.
    def demo_ended():
        settled = settled_state(page)
        return settled is not None and settled[0] == "ended" and "demofile" in settled[1]
    check(wait_for(demo_ended, 120),
          f"the picked demo did not play to its end: {settled_state(page)}")
    return check_demo_played(page, picked.name, picked, tool, node, folder)


def check_missing_picture(browser, site_folder, folder):
    # A copy of the site whose package leaves BallMap.bmp out under its own name.
    copy = folder / "site without BallMap"
    shutil.copytree(site_folder, copy)
    module = copy / "quorvel.js"
    text = module.read_text()
    check(text.count('"/images/BallMap.bmp"') == 1, "the module does not package BallMap.bmp")
    module.write_text(text.replace('"/images/BallMap.bmp"', '"/images/BallMap.bmp.gone"'))
    with Site(copy) as site:
        page = browser.open(site.url("index.html"), WIDTH, HEIGHT)
        check(wait_for(lambda: state(page) == "failed"), f"the game did not stop: {state(page)}")
        shown = page.evaluate("document.getElementById('message').hidden ? '' : "
                              "document.getElementById('message').innerText")
        errors = [text for kind, text in page.console if kind == "error"]
        page.close()
    check(shown.startswith("Quorvel") and "/images/BallMap.bmp" in shown and
          "no such file" in shown, f"the page's message does not name the picture: {shown!r}")
    check(any("/images/BallMap.bmp" in text for text in errors),
          f"the console has no error naming the picture: {errors}")


def site_and_replay_arguments():
    """SITE_FOLDER QUORVEL_REPLAY [--node NODE], as the page's tests take them: the site's
    folder, the replay tool and node, to run a tool built for WebAssembly."""
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("replay")
    parser.add_argument("--node", default="node")
    options = parser.parse_args()
    return Path(options.site).resolve(), str(Path(options.replay).resolve()), options.node


def main():
    site_folder, tool, node = site_and_replay_arguments()
    demo = Path(__file__).resolve().parents[2] / "demos" / "tour.txt"
    elsewhere = Path(__file__).resolve().parents[1] / "replay" / "heading45.script"
    glyphs = font_glyphs()
    with tempfile.TemporaryDirectory(prefix="quorvel-web-") as temporary, \
            Site(site_folder) as site, Browser() as browser:
        folder = Path(temporary)
        check_page_fills_viewport(browser, site)
        print("1 the canvas fills the viewport, and follows it")
        page = check_first_frame(browser, site, tool, node, folder)
        print("2 the first frame is quorvel-replay's")
        print(f"3 {check_fps_text(page, glyphs)!r} read at the top left")
        check_pointer_and_e(page)
        print("4 the pointer turns the crosshair; E scrolls the backdrop")
        check_escape_ends(page)
        page.close()
        print("5 Escape ends the game; no key changes the canvas after it")
        passes = check_record_and_replay(browser, site, tool, node, folder)
        print(f"6 a recorded session of {passes} passes replays to the page's trace")
        print(f"7 {check_timedemo(browser, site, tool, node, folder, demo)}")
        picked = check_picked_demo(browser, site, tool, node, folder, elsewhere)
        print(f"7b {picked}")
        check_missing_picture(browser, site_folder, folder)
        print("8 a missing picture is named on the page and in the console")


def run_page_test(test):
    """Runs a page test's main; a failed check prints FAILED and its reason, and exits 1."""
    try:
        test()
    except CheckFailed as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)


if __name__ == "__main__":
    run_page_test(main)
