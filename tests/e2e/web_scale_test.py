#!/usr/bin/env python3
"""Shows the web page on dense screens in a headless browser (an emulated device pixel
ratio) and checks that each canvas pixel is a whole block of device pixels.

Usage: web_scale_test.py SITE_FOLDER QUORVEL_REPLAY [--node NODE] [--browser chromium|firefox]
                         [--firefox-modules FOLDER]

One check per case, each reported on its own line: at device pixel ratio 2, 1.25 and 3, and
at 2 with ?scale=1, the page's screenshot (in device pixels) is made of whole S x S blocks
(S the ratio rounded down, or the ?scale asked for), and taken at every S-th device pixel it
is quorvel-replay's shot of the game at the viewport's device size divided by S, with the
pointer at the CSS position POINTER taken to its game pixel, once the ball is at rest and
apart from the frame-rate text. ?scale=abc is ignored with a warning: the ratio chooses.

Then a demo file that draws 1920 x 1080, played in viewports smaller than that at ratios 1
and 2: the screenshot is made of whole K x K blocks, and is quorvel-replay's last frame of the
demo taken from the corner expected: cropped at the display scale from the top left, moved
just enough to keep the ball and its crosshair (104 game pixels around the drawing area's
centre) in sight, or shown whole at the largest scale up to the display scale at which it
fits, black around it. Never stretched. The demo's summary names the scale it was shown at.
"""

import json
import math
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chromium import Site, wait_for  # noqa: E402
from demo_test import bmp_rgb, run_numbered  # noqa: E402
from scale_test import sampled_differences  # noqa: E402
from web_test import replay, site_and_replay_arguments, state  # noqa: E402
from window_test import check  # noqa: E402

VIEWPORT = (640, 400)  # CSS pixels
POINTER = (170, 100)  # CSS pixels
CASES = [(2, "", 2), (1.25, "", 1), (3, "", 3), (2, "?scale=1", 1), (2, "?scale=abc", 2)]
DEMO_AREA = (1920, 1080)  # the demo file's drawing area, as the timed tour's
# CSS viewport, ratio, the scale K it is shown at, and the drawing area's pixel at the
# canvas's corner.
SMALLER_CASES = [((1280, 1024), 1, 1, (0, 0)), ((640, 400), 1, 1, (424, 244)),
                 ((640, 400), 2, 2, (424, 244)), ((1280, 800), 2, 1, (0, 0))]


def screenshot(page, device):
    """The page as rows of RGB bytes, in device pixels."""
    png = page.screenshot_png()
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                         capture_output=True, check=True).stdout
    check(len(rgb) == device[0] * device[1] * 3,
          f"the screenshot has {len(rgb)} bytes, not {device[0]} x {device[1]} RGB")
    return [rgb[y * device[0] * 3:(y + 1) * device[0] * 3] for y in range(device[1])]


def blocks_problem(screen, scale, area):
    """Where the game's area of the screen is not made of scale x scale blocks, or None."""
    for y in range(area[1] * scale):
        row = screen[y]
        if y % scale and row[:area[0] * scale * 3] != screen[y - y % scale][:area[0] * scale * 3]:
            return f"row {y} differs from row {y - y % scale} of its block"
        if y % scale == 0:
            for x in range(area[0] * scale):
                if row[x * 3:x * 3 + 3] != row[(x - x % scale) * 3:(x - x % scale) * 3 + 3]:
                    return f"pixel ({x}, {y}) differs from its block's first"
    return None


def shown_at_ratio(browser, site, tool, node, folder, ratio, query, scale):
    device = (round(VIEWPORT[0] * ratio), round(VIEWPORT[1] * ratio))
    area = (device[0] // scale, device[1] // scale)
    pointer = (math.floor(POINTER[0] * ratio) // scale, math.floor(POINTER[1] * ratio) // scale)
    script, shot = folder / f"rest{ratio}{scale}.txt", folder / f"rest{ratio}{scale}.bmp"
    script.write_text(f"size {area[0]} {area[1]}\nmouse {pointer[0]} {pointer[1]}\nstart\n"
                      f"frames 30\nshot {shot.name}\n")
    replay(tool, node, script, folder)
    expected = bmp_rgb(shot)

    page = browser.open(site.url("index.html" + query), *VIEWPORT, ratio=ratio)
    try:
        canvas = "[document.getElementById('canvas').width, document.getElementById('canvas').height]"
        check(wait_for(lambda: state(page) == "running" and page.evaluate(canvas) == list(area)),
              f"the canvas is {page.evaluate(canvas)}, not {list(area)}")
        page.move_pointer(*POINTER)
        same = wait_for(lambda: sampled_differences(screenshot(page, device), scale,
                                                    expected) == 0, 60, 0.2)
        screen = screenshot(page, device)
        check(same, f"{sampled_differences(screen, scale, expected)} pixels of every "
                    f"{scale}th differ from quorvel-replay's shot")
        problem = blocks_problem(screen, scale, area)
        check(problem is None, problem)
        warned = [text for kind, text in page.console if kind == "warning" and "?scale=" in text]
        check(bool(warned) == query.endswith("abc"), f"warnings about ?scale: {warned}")
    finally:
        page.close()


def shown_smaller(browser, site, tool, node, folder, viewport, ratio, scale, corner):
    """A demo file drawing DEMO_AREA in a smaller viewport: shown at `scale` from `corner`."""
    device = (round(viewport[0] * ratio), round(viewport[1] * ratio))
    canvas = (device[0] // scale, device[1] // scale)
    demo = (f"size {DEMO_AREA[0]} {DEMO_AREA[1]}\nmouse {DEMO_AREA[0] // 2 + 90} "
            f"{DEMO_AREA[1] // 2 + 40}\nstart\nframes 30\n")
    (folder / "big.txt").write_text(demo + "shot big.bmp\n")
    replay(tool, node, folder / "big.txt", folder)
    frame = bmp_rgb(folder / "big.bmp")
    expected = [(frame[y + corner[1]][corner[0] * 3:(corner[0] + canvas[0]) * 3] if
                 y + corner[1] < DEMO_AREA[1] else b"").ljust(3 * canvas[0], b"\0")
                for y in range(canvas[1])]
    keep = f"sessionStorage.setItem('quorvel-demo', {json.dumps(demo)});"
    page = browser.open(site.url("index.html?demofile=big.txt"), *viewport, [keep], ratio)
    try:
        check(wait_for(lambda: state(page) == "ended", 60),
              f"the demo file did not play to its end: {state(page)}")
        page.evaluate("document.getElementById('message').hidden = true")
        shown = page.evaluate("[document.getElementById('canvas').width,"
                              " document.getElementById('canvas').height]")
        check(shown == list(canvas), f"the canvas is {shown}, not {list(canvas)}")
        summary = page.evaluate("quorvelPage.summary")
        check(summary.endswith(f", scale {scale}"),
              f"the summary does not end with the scale shown, {scale}: {summary!r}")
        screen = screenshot(page, device)
        differing = sampled_differences(screen, scale, expected)
        check(differing == 0, f"{differing} pixels of every {scale}th differ from "
                              f"quorvel-replay's frame from ({corner[0]}, {corner[1]})")
        problem = blocks_problem(screen, scale, canvas)
        check(problem is None, problem)
    finally:
        page.close()


def main():
    site_folder, tool, node, browser = site_and_replay_arguments()
    with tempfile.TemporaryDirectory(prefix="quorvel-web-scale-") as temporary, \
            Site(site_folder) as site, browser:
        failures = run_numbered(
            [(f"ratio {ratio}{' ' + query if query else ''}: whole {scale} x {scale} blocks, "
              "the frame quorvel-replay's",
              lambda r=ratio, q=query, s=scale:
                  shown_at_ratio(browser, site, tool, node, Path(temporary), r, q, s))
             for ratio, query, scale in CASES] +
            [(f"{viewport[0]} x {viewport[1]} at ratio {ratio}: the 1920 x 1080 demo at "
              f"{scale} x {scale} blocks from ({corner[0]}, {corner[1]}), never stretched",
              lambda v=viewport, r=ratio, s=scale, c=corner:
                  shown_smaller(browser, site, tool, node, Path(temporary), v, r, s, c))
             for viewport, ratio, scale, corner in SMALLER_CASES])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
