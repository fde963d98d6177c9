#!/usr/bin/env python3
"""Plays the web page in a headless browser and checks what a player would see and do.

Usage: web_test.py SITE_FOLDER QUORVEL_REPLAY [--node NODE] [--browser chromium|firefox]
                   [--firefox-modules FOLDER]

Chromium is driven over the DevTools protocol, Firefox ESR over WebDriver BiDi (browsers.py);
every check runs in both; where a browser's protocol cannot do what a check needs, the
check says so and does the rest.

SITE_FOLDER holds index.html and the module; QUORVEL_REPLAY is the replay tool, native or
quorvel-replay.js (run with NODE). The checks, each reported on its own line:
  1 the page: titled "Quorvel", one canvas filling the viewport at one pixel per CSS pixel,
    no scrollbar, the ordinary arrow over it (the game draws its crosshair); a smaller
    viewport gives a smaller canvas
  2 the first frame equals quorvel-replay's shot of the same size, frame-rate text aside
  3 "FPS: N" with N > 0 at the top left, read glyph by glyph with the game's own font
  4 the pointer turns the crosshair; holding E scrolls the backdrop; released, it stops;
    E is read by its position: the key at E's place in a Russian layout rolls the ball too
    (Chromium only: BiDi derives a key's position from its character on a US layout)
  5 Escape ends the game: the page says so, and no key changes the canvas after it
  6 a session played with ?record&trace, in which the page loses the focus while E is held
    and the viewport shrinks, is recorded with the key-up that the blur gave and the new size,
    and the native replay of the recording gives the page's own trace, pass for pass
  7 ?timedemo=tour plays the shipped demo to its end, shows its summary on the page and in
    the console, and its trace is quorvel-replay's of demos/tour.txt, pass for pass; the plot
    of its pass times is shown under the summary, with a size, and the page's download of it
    holds the same SVG; the page shown from its own server (scripts/serve_site.py, as
    `make serve`) is cross-origin isolated, and the summary names the clock's step only where
    it is coarser than a microsecond; the browser and librsvg draw the plot's lines alike, each
    a pixel or two thick
  7b a demo file the page does not ship, picked with the page's file control after Escape,
    plays likewise to quorvel-replay's trace of it
  8 a missing picture shows the page's message naming it, and the game does not start
  9 demo files that cannot be scripts (random bytes dropped on the page; too large, empty,
    or with a malformed line, picked in it) and ?timedemo= with a path are each named with
    the reason, nothing uncaught reaches the console, and "Play again" starts a normal game
  10 the manifest reads without errors (Chromium: Page.getAppManifest; Firefox, which has no
    such command, reads it as JSON); its icons load at their sizes
  11 after one visit and a reload from a plain static server the page is served by its
    service worker and cross-origin isolated by the worker's headers; the server stops, and
    the page loads again from the worker's cache (its query ignored) and shows
    quorvel-replay's first frame
  12 a rebuilt site's new worker caches it whole while the old page plays, and takes over at
    the next load: that page is all of the new version, and the old cache is deleted
  13 in an 800 x 600 frame of a tall page of another site, a click gives the game the
    keys, E held rolls the ball, ArrowDown does not scroll the outer page, a double-click
    (fullscreen, not allowed there) fails quietly, and no script of the site names the outer
    page or opens a window

Nothing waits a time worked out from the game's speed: the canvas is read until what is
expected shows. The browser is ended by its id when the test ends, however it ends.
"""

import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import quote

sys.path.insert(0, str(Path(__file__).resolve().parent))
import browsers  # noqa: E402
from chromium import WAIT_SECONDS, BrowserError, Site, wait_for  # noqa: E402
from demo_test import SUMMARY, bmp_rgb, check_replay_of_session, without_fps  # noqa: E402
from plot_test import (median_line_rows, plot_columns, png_rows, rsvg_median_rows,  # noqa: E402
                       thin_line_problem)
from serve_site import ISOLATION_HEADERS  # noqa: E402
from window_test import (STILL_SECONDS, STRIP_ROWS, CheckFailed, backdrop_shifts,  # noqa: E402
                         check, check_crosshair_at, font_glyphs, read_text, wait_until_still,
                         white_pixels_near)

WIDTH, HEIGHT = 1280, 1024  # the viewport, as window_test.py's screen
SMALLER = (1000, 700)
FPS_BOX = (96, 16)  # the frame-rate text's corner, left out of comparisons
PLOT = "quorvel-frame-times.svg"  # the timed demo's plot, as the page offers it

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
    cursor = page.evaluate("getComputedStyle(document.getElementById('canvas')).cursor")
    check(cursor == "default", f"the pointer over the game is {cursor!r}, not the arrow")
    layout = page.evaluate(
        "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height, c.width, c.height, innerWidth, innerHeight,"
        " document.documentElement.scrollWidth, document.documentElement.scrollHeight,"
        " document.querySelectorAll('canvas').length]; })()")
    check(layout == [0, 0, WIDTH, HEIGHT, WIDTH, HEIGHT, WIDTH, HEIGHT, WIDTH, HEIGHT, 1],
          f"the canvas does not fill the viewport {WIDTH}x{HEIGHT} one to one: {layout}")
    page.resize(*SMALLER)
    check(wait_for(lambda: page.evaluate(
        "[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        == list(SMALLER)), f"the canvas did not follow the viewport to {SMALLER}")
    page.close()


def first_shot(tool, node, folder):
    """quorvel-replay's first frame at the viewport's size, as rows of RGB bytes."""
    (folder / "first.txt").write_text(f"size {WIDTH} {HEIGHT}\nstart\nframes 1\nshot first.bmp\n")
    replay(tool, node, folder / "first.txt", folder)
    return bmp_rgb(folder / "first.bmp")


def check_shows_first_frame(page, expected, what=""):
    shot = CanvasShot(page)
    differing = sum(
        shot.pixel(x, y) != expected[y][x * 3:x * 3 + 3]
        for y in range(HEIGHT) if shot.row(y, 0, WIDTH) != expected[y]
        for x in range(FPS_BOX[0] if y < FPS_BOX[1] else 0, WIDTH))
    check(differing == 0, f"the first frame{what} differs from quorvel-replay's shot in "
                          f"{differing} pixels outside the frame-rate text")


def check_first_frame(browser, site, tool, node, folder):
    page = open_game(browser, site)
    check_shows_first_frame(page, first_shot(tool, node, folder))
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
    if page.browser_name == "firefox":
        # WebDriver BiDi sends a key's character and Firefox derives its position from a US
        # layout: a key of another layout at E's place cannot be sent.
        return "; the Russian layout's key at E cannot be sent over BiDi"
    before = strip(page)
    page.key("KeyE", "\u0443", 69, True)  # U, where a Russian layout has E's key
    try:
        check(wait_for(lambda: backdrop_shifts(before, strip(page)) != [0]),
              "the key at E's place in a Russian layout did not roll the ball")
    finally:
        page.key("KeyE", "\u0443", 69, False)
    wait_until_still(lambda: strip(page), "E released", WAIT_SECONDS)
    return "; the Russian layout's key at E's place rolls the ball too"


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
    page.resize(*SMALLER)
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


def check_plot(page, folder):
    """The timed demo's plot is shown under its summary, with a size, and the page's download of
    it, saved by the browser, is the SVG the game wrote, with the points shown."""
    shown = page.evaluate(
        "(() => { const svg = document.querySelector('#message-plot svg');"
        " if (!svg) return null; const box = svg.getBoundingClientRect();"
        " return [box.width, box.height, new XMLSerializer().serializeToString(svg)]; })()")
    check(shown is not None and shown[0] > 0 and shown[1] > 0,
          f"no plot with a size under the summary: {shown and shown[:2]}")
    written = page.evaluate(f"quorvelPage.files['{PLOT}']")
    downloads = page.downloads(folder)
    page.evaluate(f"document.querySelector('#message-files a[download=\"{PLOT}\"]').click()")
    saved = downloads / PLOT
    check(wait_for(lambda: saved.exists() and saved.read_text() == written),
          f"the page's download of the plot is not the SVG the game wrote: {os.listdir(downloads)}")
    check(plot_columns(shown[2]) == plot_columns(written), "the plot shown is not the one offered")
    check_plot_lines(page, written)


def check_plot_lines(page, svg_text):
    """The page shows the plot at its own size, and draws the median's line as librsvg does:
    a pixel or two thick, at the same height."""
    page.evaluate("document.querySelector('#message-plot svg').scrollIntoView()")
    box = page.evaluate("(b => [Math.round(b.left), Math.round(b.top), b.width])"
                        "(document.querySelector('#message-plot svg').getBoundingClientRect())")
    check(box[2] == 800, f"the plot is shown {box[2]} pixels wide, not at its own 800")
    page.evaluate("window.testMedian = document.querySelector("
                  "'#message-plot svg line[stroke=\"#2e9a3e\"]'), 0")
    shot = png_rows(page.screenshot_png())
    page.evaluate("testMedian.setAttribute('stroke', 'none')")
    without = png_rows(page.screenshot_png())
    page.evaluate("testMedian.setAttribute('stroke', '#2e9a3e')")
    shown = median_line_rows(shot, without, box[0], box[1])
    drawn = rsvg_median_rows(svg_text)
    for viewer, columns in ((page.browser_name, shown), ("librsvg", drawn)):
        problem = thin_line_problem(columns)
        check(problem is None, f"{viewer}: {problem}")
    same = [a for a, b in zip(shown, drawn) if a and b and abs(a[0] - b[0]) <= 1]
    check(same, f"the median's line is at rows {shown} in the browser, {drawn} in librsvg")


def clock_step(page):
    """The smallest step of the page's performance.now(), in whole microseconds."""
    return page.evaluate(
        "(() => { let last = performance.now(), smallest = Infinity;"
        " for (let seen = 0; seen < 9;) { const now = performance.now();"
        " if (now !== last) { if (seen++ > 0) smallest = Math.min(smallest, now - last);"
        " last = now; } } return Math.round(smallest * 1000); })()")


def check_clock_named(page, summary, plot):
    """The summary and the plot name the clock's step where it is coarser than a microsecond,
    and only there; returns the step in microseconds."""
    step = clock_step(page)
    named = re.search(r", timed in steps of ([\d.]+) ms", summary)
    named_step = round(float(named.group(1)) * 1000) if named else 0
    wanted = step if step > 1 else 0
    check(abs(named_step - wanted) <= 1, f"the page's clock steps by {step} us; the summary "
                                         f"says {named and named.group(0)!r}")
    if named:
        check(f", timed in steps of {named_step / 1000:g} ms" in plot,
              f"the plot does not name the clock's step of {named_step} us")
    return step


def check_demo_played(page, name, script, tool, node, folder):
    """The page has played `script` as a timed demo labelled `name`, with ?trace: its summary
    is on the page and in the console, its trace is quorvel-replay's, and its plot is shown and
    offered."""
    check_plot(page, folder)
    summary = page.evaluate("quorvelPage.summary")
    step = check_clock_named(page, summary, page.evaluate(f"quorvelPage.files['{PLOT}']"))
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
    return summary, step


def check_timedemo(browser, site_folder, tool, node, folder, demo):
    """The tour from a server that sends the isolation headers, as `make serve` does: the
    page is cross-origin isolated from its first load, so its clock is fine."""
    with Site(site_folder, headers=ISOLATION_HEADERS) as served:
        page = open_game(browser, served, "?timedemo=tour&trace")
        check(page.evaluate("crossOriginIsolated"),
              "the page served with the isolation headers is not cross-origin isolated")
        check(wait_for(lambda: state(page) == "ended", 120), "the timed demo did not end")
        summary, step = check_demo_played(page, "tour", demo, tool, node, folder)
    check(step < 100, f"the isolated page's clock steps by {step} us, as coarse as without")
    return f"{summary} (isolated: the clock's step {step} us)"


def settled_state(page):
    """The game's state and the page's query, read in one evaluation so that both come from
    the same document; None while the tab is between two documents."""
    try:
        return page.evaluate("[window.quorvelPage ? quorvelPage.state : 'loading', "
                             "location.search]")
    except BrowserError:
        return None


def check_picked_demo(browser, site_folder, tool, node, folder, script):
    """A demo the page does not ship, as a session recorded on another system would be, picked
    with the page's file control once the game has ended, plays to quorvel-replay's trace. The
    host sends no isolation headers and has no worker to add them: the browser's clock is
    coarse there, and the summary says by how much."""
    picked = folder / "a session from elsewhere.txt"
    shutil.copyfile(script, picked)
    with Site(site_folder, hidden=["service-worker.js"]) as site:
        page = open_game(browser, site, "?trace")
        summary, step = played_picked(page, picked, tool, node, folder)
    check(step > 1, f"the page's clock is fine ({step} us) without cross-origin isolation")
    return f"{summary} (not isolated: the clock's step {step} us)"


def played_picked(page, picked, tool, node, folder):
    key(page, "Escape", True)
    check(wait_for(lambda: state(page) == "ended"), "Escape did not end the game")
    pick_files(page, [picked])
    # The old document stays "ended" until the new one is in: only the state of the document
    # whose address names the demo counts.
    def demo_ended():
        settled = settled_state(page)
        return settled is not None and settled[0] == "ended" and "demofile" in settled[1]
    check(wait_for(demo_ended, 120),
          f"the picked demo did not play to its end: {settled_state(page)}")
    return check_demo_played(page, picked.name, picked, tool, node, folder)


def pick_files(page, paths):
    page.pick_files("#pick", paths)


def shown_message(page):
    """The page's message, or "" when none shows or the tab is between two documents."""
    try:
        return page.evaluate("(m => m && !m.hidden ? m.innerText : '')"
                             "(document.getElementById('message'))")
    except BrowserError:
        return ""


def check_plays_again(page, what):
    """"Play again" starts a normal game: no demo in the address, none kept in the tab."""
    page.evaluate("document.getElementById('again').click()")
    def playing():
        """The state, query and kept demo of a document whose game shows, or None."""
        try:
            now = page.evaluate("[window.quorvelPage ? quorvelPage.state : 'loading', "
                                "location.search, sessionStorage.getItem('quorvel-demo'), "
                                "(c => c ? c.width : 0)(document.getElementById('canvas'))]")
        except BrowserError:
            return None
        return now if now[0] == "running" and now[3] > 0 else None
    settled = wait_for(playing)
    check(settled, f"after {what}, \"Play again\" did not start a game: {settled_state(page)}")
    check("demofile" not in settled[1] and "timedemo" not in settled[1] and settled[2] is None,
          f"after {what}, the game started again with a demo asked for or kept: {settled}")


def check_bad_input(browser, site, folder):
    """Files that cannot be demo scripts, dropped on the page or picked in it, and a timed demo
    asked for by a path: each is named with its reason, nothing uncaught reaches the console,
    and "Play again" then starts a normal game."""
    random_bytes = bytes((i * 7919 + (i >> 3) * 104729) % 256 for i in range(5000))
    cases = [  # file name, contents, how it comes, what the message says
        ("random.bin", random_bytes, "drop", "is not a demo script: it is not text"),
        ("huge.txt", b"frames 1\n" * (600 * 1024), "pick", "is too large to play here"),
        ("empty.txt", b"", "pick", "is empty"),
        ("typo.txt", b"start\nframes 2\nkey down nine\n", "pick", "line 3: "),
    ]
    for name, contents, way, reason in cases:
        path = folder / name
        path.write_bytes(contents)
        page = open_game(browser, site)
        if way == "drop":
            page.drop_files([path], WIDTH // 2, HEIGHT // 2)
        else:
            pick_files(page, [path])
        check(wait_for(lambda: reason in shown_message(page)),
              f"{way} of {name}: no message with {reason!r}: {shown_message(page)!r}")
        message = shown_message(page)
        check(f'"{name}"' in message and "Play again" in message,
              f"{way} of {name}: the message does not name the file or offer a game: {message!r}")
        check_plays_again(page, name)
        check(page.exceptions == [], f"{way} of {name}: uncaught: {page.exceptions}")
        if way == "drop":
            check(hold_e_until_scrolled(page), f"after {name}, holding E did not scroll")
        page.close()
    page = browser.open(site.url("index.html?timedemo=../demos/tour"), WIDTH, HEIGHT)
    check(wait_for(lambda: state(page) == "failed"), f"a path as ?timedemo=: {state(page)}")
    message = shown_message(page)
    fetched = page.evaluate("performance.getEntriesByType('resource').map(e => e.name)")
    check("is not a demo's name" in message and "Play again" in message,
          f"a path as ?timedemo= is not refused with a message: {message!r}")
    check(not any("demos" in name or "tour" in name for name in fetched),
          f"a path as ?timedemo= was fetched: {fetched}")
    check_plays_again(page, "?timedemo=../demos/tour")
    check(page.exceptions == [], f"?timedemo=../demos/tour: uncaught: {page.exceptions}")
    page.close()


def check_manifest(browser, site):
    """The page links a manifest that reads without errors, and its icons load at their
    stated sizes."""
    page = open_game(browser, site)
    manifest = page.app_manifest()
    check(manifest.get("url", "").endswith("/manifest.webmanifest") and not manifest["errors"],
          f"the manifest does not read cleanly: {manifest}")
    data = json.loads(manifest["data"])
    wanted = {"name": "Quorvel", "display": "fullscreen", "background_color": "#000000"}
    check(all(data.get(k) == v for k, v in wanted.items()), f"the manifest lacks {wanted}: {data}")
    sides = []
    for icon in data["icons"]:
        loaded = page.evaluate(
            "new Promise(done => { const i = new Image(); i.onerror = () => done(null);"
            " i.onload = () => done(i.naturalWidth + 'x' + i.naturalHeight);"
            f" i.src = new URL({json.dumps(icon['src'])}, {json.dumps(manifest['url'])}); }})")
        check(loaded == icon["sizes"] and icon["type"] == "image/png",
              f"the icon {icon} loads as {loaded}")
        sides.append(icon["sizes"])
    check(sides == ["192x192", "512x512"], f"the manifest's icons are {sides}")
    page.close()
    return sides


def open_controlled_game(browser, site):
    """The game on its second visit, served by the site's service worker; whether the first
    visit was cross-origin isolated."""
    page = open_game(browser, site)
    first_isolated = page.evaluate("crossOriginIsolated")
    check(wait_for(lambda: page.evaluate(
        "navigator.serviceWorker.getRegistration().then(r => !!(r && r.active &&"
        " r.active.state === 'activated'))"), 60), "no service worker took the site in")
    page.evaluate("location.reload()")
    controlled = ("navigator.serviceWorker.controller !== null && window.quorvelPage &&"
                  " quorvelPage.state === 'running'")
    def served_by_worker():
        # The tab may be between two documents (Firefox changes it as the reload is isolated).
        try:
            return page.evaluate(controlled)
        except BrowserError:
            return False
    check(wait_for(served_by_worker), "the page loaded again is not served by its worker")
    return page, first_isolated


def check_offline(browser, site_folder, tool, node, folder):
    """After one visit and a reload, the server is stopped: the page loads again from the
    service worker's cache, with a query the cache does not hold, and shows the first frame."""
    expected = first_shot(tool, node, folder)
    with Site(site_folder) as site:
        page, first_isolated = open_controlled_game(browser, site)
        check(not first_isolated and page.evaluate("crossOriginIsolated"),
              "the worker's headers did not make the page from a plain host cross-origin "
              f"isolated (the first visit {'was' if first_isolated else 'was not'})")
    page.evaluate(f"location.href = {json.dumps(site.url('index.html?offline'))}")
    def offline_running():
        settled = settled_state(page)
        return settled == ["running", "?offline"] and page.evaluate(
            "document.getElementById('canvas').width") > 0
    check(wait_for(offline_running), f"the page did not play offline: {settled_state(page)}")
    check(page.evaluate("crossOriginIsolated"), "offline, the page is not cross-origin isolated")
    check_shows_first_frame(page, expected, " offline")
    check(page.exceptions == [], f"offline: uncaught: {page.exceptions}")
    page.close()


def check_new_version(browser, site_folder, folder):
    """A rebuilt site is cached whole by its new worker while the old page plays, and takes
    over at the next load: that page is all of the new version, and the old cache is gone."""
    copy = folder / "site to rebuild"
    shutil.copytree(site_folder, copy)
    worker = (copy / "service-worker.js").read_text()
    files = json.loads(re.search(r"const siteFiles = (\[.*?\]);", worker).group(1))
    source = Path(__file__).resolve().parents[2] / "src" / "backends" / "web"
    version = "page.css, serve me"
    caches = ("caches.keys().then(names => names.filter(n => n.startsWith('quorvel ' +"
              " location.href.replace(/[^/]*$/, ''))))")
    style = "fetch('page.css').then(r => r.text())"
    with Site(copy) as site:
        page, _ = open_controlled_game(browser, site)
        old_caches = page.evaluate(caches)
        with open(copy / "page.css", "a") as css:
            css.write(f"/* {version} */\n")
        subprocess.run(["cmake", f"-DSITE={copy}", f"-DTEMPLATE={source / 'page' / 'service-worker.js.in'}",
                        f"-DFILES={','.join(f for f in files if f != './')}",
                        "-P", str(source / "site_worker.cmake")], check=True)
        page.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update())")
        check(wait_for(lambda: page.evaluate(
            "navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))"), 60),
              "the rebuilt site's worker did not install and wait")
        check(version not in page.evaluate(style), "the old page was served the new version")
        page.evaluate("location.reload()")
        def new_version_running():
            settled = settled_state(page)
            return settled and settled[0] == "running" and version in page.evaluate(style)
        check(wait_for(new_version_running, 60),
              f"the new version did not take over at the next load: {settled_state(page)}")
        new_caches = page.evaluate(caches)
        check(len(old_caches) == 1 and len(new_caches) == 1 and old_caches != new_caches,
              f"the site's caches were {old_caches}, then {new_caches}")
        page.close()


def check_in_a_frame(browser, site, site_folder, folder):
    """The page in an 800 x 600 frame of a tall page of another origin: a click gives the game
    the keyboard, E rolls the ball, ArrowDown scrolls nothing, and no script of the site
    reaches for the outer page or a window."""
    for name in ("page.js", "quorvel.js", "service-worker.js"):
        text = (site_folder / name).read_text()
        for reach in ("window.top", "window.parent", "window.open(", "window.opener"):
            check(reach not in text, f"{name} reaches for {reach}")
    outer_folder = folder / "outer"
    outer_folder.mkdir()
    (outer_folder / "outer.html").write_text(
        "<!doctype html><html><body style=\"margin:0; height:5000px\">"
        "<iframe id=\"game\" width=\"800\" height=\"600\" style=\"border:0; display:block\">"
        "</iframe><script src=\"outer.js\"></script></body></html>")
    (outer_folder / "outer.js").write_text(
        "document.getElementById('game').src = decodeURIComponent(location.hash.slice(1));")
    try:
        socket.getaddrinfo("localhost", None)
    except OSError as error:
        check(False, f"localhost does not resolve here ({error}): /etc/hosts should name it")
    with Site(outer_folder) as outer:
        page = browser.open("about:blank", WIDTH, HEIGHT, frames=True)
        # Another site, not only another origin: as a game site's page is.
        outer_url = outer.url("outer.html").replace("//127.0.0.1:", "//localhost:")
        page.navigate(outer_url + "#" + quote(site.url("index.html")))
        frame = page.frame(site.url("index.html"))
        if frame is None:
            # Firefox over BiDi now and then never reports the frame's navigation: the outer
            # page is loaded once more (another address, so a new document), with a new frame.
            print("# the game's frame was not reported: the outer page loads again", flush=True)
            page.navigate(outer_url + "?again#" + quote(site.url("index.html")))
            frame = page.frame(site.url("index.html"))
        check(frame is not None, "the game's frame was not found")
        check(wait_for(lambda: state(frame) == "running"
                       and frame.evaluate("document.getElementById('canvas').width") == 800),
              f"the game did not start in the frame: {state(frame)}")
        rows = lambda: [frame.canvas_pixels(0, y, 800, 1) for y in (480, 560)]  # noqa: E731
        page.click(400, 450, 1)
        check(wait_for(lambda: frame.evaluate("document.hasFocus()")),
              "a click on the game did not give its frame the keyboard")
        before = rows()
        page.key("KeyE", "e", 69, True)
        try:
            check(wait_for(lambda: rows() != before), "after a click, E did not roll the ball")
        finally:
            page.key("KeyE", "e", 69, False)
        page.key("ArrowDown", "ArrowDown", 40, True)
        time.sleep(STILL_SECONDS)
        page.key("ArrowDown", "ArrowDown", 40, False)
        scrolled = page.evaluate("[scrollY, document.documentElement.scrollHeight > innerHeight]")
        check(scrolled == [0, True], f"ArrowDown scrolled the outer page: {scrolled}")
        page.click(400, 450, 2)
        check(wait_for(lambda: frame.evaluate("quorvelPage.state") == "running"),
              "a double-click in the frame stopped the game")
        check(page.exceptions == [] and not any(kind == "error" for kind, _ in page.console),
              f"in a frame: {page.exceptions} {page.console}")
        page.close()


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
        shown = shown_message(page)
        errors = [text for kind, text in page.console if kind == "error"]
        page.close()
    check(shown.startswith("Quorvel") and "/images/BallMap.bmp" in shown and
          "no such file" in shown, f"the page's message does not name the picture: {shown!r}")
    check(any("/images/BallMap.bmp" in text for text in errors),
          f"the console has no error naming the picture: {errors}")


def site_and_replay_arguments():
    """SITE_FOLDER QUORVEL_REPLAY [--node NODE] [--browser chromium|firefox]
    [--firefox-modules FOLDER], as the page's tests take them: the site's folder, the replay
    tool, node (to run a tool built for WebAssembly, and Firefox's bridge) and the browser to
    play in, not yet started."""
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("replay")
    parser.add_argument("--node", default="node")
    browsers.add_arguments(parser)
    options = parser.parse_args()
    return (Path(options.site).resolve(), str(Path(options.replay).resolve()), options.node,
            browsers.browser(options, options.node))


def main():
    site_folder, tool, node, browser = site_and_replay_arguments()
    demo = Path(__file__).resolve().parents[2] / "demos" / "tour.txt"
    elsewhere = Path(__file__).resolve().parents[1] / "replay" / "heading45.script"
    glyphs = font_glyphs()
    with tempfile.TemporaryDirectory(prefix="quorvel-web-") as temporary, \
            Site(site_folder) as site, browser:
        folder = Path(temporary)
        check_page_fills_viewport(browser, site)
        print("1 the canvas fills the viewport, and follows it")
        page = check_first_frame(browser, site, tool, node, folder)
        print("2 the first frame is quorvel-replay's")
        print(f"3 {check_fps_text(page, glyphs)!r} read at the top left")
        layout = check_pointer_and_e(page)
        print(f"4 the pointer turns the crosshair; E scrolls the backdrop{layout}")
        check_escape_ends(page)
        page.close()
        print("5 Escape ends the game; no key changes the canvas after it")
        passes = check_record_and_replay(browser, site, tool, node, folder)
        print(f"6 a recorded session of {passes} passes replays to the page's trace")
        print(f"7 {check_timedemo(browser, site_folder, tool, node, folder, demo)}")
        picked = check_picked_demo(browser, site_folder, tool, node, folder, elsewhere)
        print(f"7b {picked}")
        check_missing_picture(browser, site_folder, folder)
        print("8 a missing picture is named on the page and in the console")
        check_bad_input(browser, site, folder)
        print("9 bad demo files and a path as ?timedemo= are named with their reasons; "
              "\"Play again\" then plays")
        print(f"10 the manifest reads cleanly; its icons load at {check_manifest(browser, site)}")
        check_offline(browser, site_folder, tool, node, folder)
        print("11 the worker's headers isolate the page; with the server stopped, the page "
              "plays its first frame from its cache, isolated")
        check_new_version(browser, site_folder, folder)
        print("12 a rebuilt site takes over at the next load, whole, and its old cache goes")
        check_in_a_frame(browser, site, site_folder, folder)
        print("13 in a frame of another site: a click gives the keys, E rolls, "
              "ArrowDown scrolls nothing")


def run_page_test(test):
    """Runs a page test's main; a failed check prints FAILED and its reason, and exits 1."""
    try:
        test()
    except CheckFailed as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)


if __name__ == "__main__":
    run_page_test(main)
