#!/usr/bin/env python3
"""Plays the web page by touch in headless Chromium: DevTools' touch emulation on a phone's
and a tablet's screen, the fingers moved with Input.dispatchTouchEvent.

Usage: touch_web_test.py SITE_FOLDER QUORVEL_REPLAY [--node NODE]

Chromium only: WebDriver BiDi, over which Firefox is driven, cannot emulate a phone's touch
screen (the page's viewport tag honoured, several fingers down at once), so the page's other
tests run in Firefox and this one does not.

At each size (a phone, 412 x 915 CSS pixels at 2.625, and a tablet, 820 x 1180 at 2), the
checks, in one session played with ?record&trace:
  1 no quit button before the first touch, and one after it; a tap on the right half arrives
    as no mouse event
  2 then a drag on the right half leaves the frame as quorvel-replay's with the pointer moved
    from the centre by the drag's travel alone, taken to game pixels as the mouse's positions
    are (the tap changed nothing)
  3 a drag up on the left half rolls the ball, which comes to rest after the lift
  4 both at once roll and steer, and touchcancel lets go
  5 turned to landscape, the canvas follows and the stick rolls the ball again
  6 after a pinch and a long press the page has neither scrolled nor zoomed, and neither came
    as mouse events (headless Chromium shows no long-press menu or selection even on a page
    that allows them, so those are not checked)
  7 the quit button ends the game
  8 the recording holds E down and up three times, mouse moves during the second, and Escape,
    and the native replay of it gives the page's own trace, pass for pass

Nothing waits a time worked out from the game's speed: the canvas is read until what is
expected shows. The browser is ended by its id when the test ends, however it ends.
"""

import math
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chromium import WAIT_SECONDS, Browser, Site, wait_for  # noqa: E402
from demo_test import bmp_rgb, check_replay_of_session, run_numbered  # noqa: E402
from web_test import replay, site_and_replay_arguments, state  # noqa: E402
from window_test import check, wait_until_still  # noqa: E402

SCREENS = [("phone", 412, 915, 2.625), ("tablet", 820, 1180, 2)]
FPS_BOX = (96, 16)  # the frame-rate text's corner, left out of comparisons
LONG_PRESS_SECONDS = 1.5  # well past any browser's long-press delay
# Counts, for the test, every mouse event but those of the quit button.
WATCH = """
window.testSeen = {mouse: 0};
for (const kind of ["mousemove", "mousedown", "mouseup", "click"]) {
  addEventListener(kind, (event) => {
    if (event.target.id !== "quit") testSeen.mouse += 1;
  }, true);
}
"""


class Canvas:
    """The canvas's size, its scale and the pointer's game pixel for a CSS position."""

    def __init__(self, page, ratio):
        self.page, self.ratio = page, ratio
        self.width, self.height, css_width = page.evaluate(
            "(() => { const c = document.getElementById('canvas');"
            " return [c.width, c.height, c.getBoundingClientRect().width]; })()")
        self.scale = round(css_width * ratio / self.width)

    def game_x(self, css_x):
        return math.floor(css_x * self.ratio) // self.scale

    def pixels(self, x=0, y=0, width=None, height=None):
        return self.page.canvas_pixels(x, y, width or self.width, height or self.height)

    def strip(self):
        """Rows near the bottom, clear of the ball, the crosshair and the text."""
        return [self.pixels(0, y, self.width, 1) for y in (self.height - 40, self.height - 90)]


def drag(page, finger, start, end, others=(), steps=8):
    """Puts a finger down at start and moves it to end, the other fingers staying down."""
    page.touch("touchStart", [*others, (finger, *start)])
    for step in range(1, steps + 1):
        point = (start[0] + (end[0] - start[0]) * step / steps,
                 start[1] + (end[1] - start[1]) * step / steps)
        page.touch("touchMove", [*others, (finger, round(point[0]), round(point[1]))])


def check_tap_and_quit_hidden(page, size):
    quit_hidden = "document.getElementById('quit').hidden"
    check(page.evaluate(quit_hidden), "the quit button shows before any touch")
    page.touch("touchStart", [(1, size[0] * 3 // 4, size[1] // 2)])
    page.touch("touchEnd")
    check(wait_for(lambda: not page.evaluate(quit_hidden)), "no quit button after a touch")
    check(page.evaluate("testSeen.mouse") == 0,
          f"a tap arrived as {page.evaluate('testSeen.mouse')} mouse events")


def check_steering(page, canvas, size, tool, node, folder, name):
    start, end = (size[0] * 3 // 4, size[1] // 2), (size[0] * 3 // 4 + 37, size[1] // 2 + 50)
    drag(page, 1, start, end)
    page.touch("touchEnd")
    pointer_x = canvas.width / 2 + canvas.game_x(end[0]) - canvas.game_x(start[0])
    script, shot = folder / f"steer-{name}.txt", folder / f"steer-{name}.bmp"
    script.write_text(f"size {canvas.width} {canvas.height}\n"
                      f"mouse {pointer_x:g} {canvas.height / 2:g}\nstart\nframes 30\n"
                      f"shot {shot.name}\n")
    replay(tool, node, script, folder)
    expected = bmp_rgb(shot)

    def differing():
        shown, row = canvas.pixels(), canvas.width * 3
        return sum(shown[y * row + x * 3:y * row + x * 3 + 3] != expected[y][x * 3:x * 3 + 3]
                   for y in range(canvas.height) if shown[y * row:(y + 1) * row] != expected[y]
                   for x in range(FPS_BOX[0] if y < FPS_BOX[1] else 0, canvas.width))
    check(wait_for(lambda: differing() == 0),
          f"the steered frame differs from quorvel-replay's with the pointer at {pointer_x:g} "
          f"in {differing()} pixels")
    check(page.evaluate("testSeen.mouse") == 0, "a drag arrived as mouse events")


def check_stick_rolls(page, canvas, size):
    before = canvas.strip()
    drag(page, 1, (size[0] // 4, size[1] // 2), (size[0] // 4, size[1] // 2 - 60))
    check(wait_for(lambda: not page.evaluate("document.getElementById('stick').hidden")),
          "no stick shown under the thumb")
    check(wait_for(lambda: canvas.strip() != before), "a drag up on the left did not roll the ball")
    page.touch("touchEnd")
    wait_until_still(canvas.strip, "after the lift", WAIT_SECONDS)
    check(wait_for(lambda: page.evaluate("document.getElementById('stick').hidden")),
          "the stick still shows after the lift")


def check_both_then_cancel(page, canvas, size):
    before = canvas.strip()
    stick = (size[0] // 4, size[1] // 2)
    drag(page, 1, stick, (stick[0], stick[1] - 60))
    drag(page, 2, (size[0] * 3 // 4, size[1] // 2), (size[0] * 3 // 4 - 40, size[1] // 2),
         others=[(1, stick[0], stick[1] - 60)])
    check(wait_for(lambda: canvas.strip() != before), "two thumbs did not roll the ball")
    page.touch("touchCancel")
    wait_until_still(canvas.strip, "after touchcancel", WAIT_SECONDS)


def turned(page, canvas, size, ratio):
    """The screen turned a quarter: the canvas takes the new shape, and the stick still rolls
    the ball. Returns the new size and canvas."""
    size = (size[1], size[0])
    page.send("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
              deviceScaleFactor=ratio, mobile=True)
    shape = "[document.getElementById('canvas').width, document.getElementById('canvas').height]"
    check(wait_for(lambda: page.evaluate(shape) == [canvas.height, canvas.width]),
          f"turned, the canvas is {page.evaluate(shape)}")
    canvas = Canvas(page, ratio)
    check_stick_rolls(page, canvas, size)
    return size, canvas


def check_no_gestures(page, size):
    """A pinch and a long press where both fingers land on the right half: the first steers,
    the second is ignored, and neither holds a key."""
    centre = (size[0] * 3 // 4, size[1] // 2)
    for spread in (40, 80, 120, 160):
        page.touch("touchMove" if spread > 40 else "touchStart",
                   [(1, centre[0] - spread, centre[1]), (2, centre[0] + spread, centre[1])])
    page.touch("touchEnd")
    page.touch("touchStart", [(1, centre[0], centre[1] - 100)])
    time.sleep(LONG_PRESS_SECONDS)
    page.touch("touchEnd")
    view = page.evaluate("[visualViewport.scale, scrollX, scrollY, visualViewport.pageLeft,"
                         " visualViewport.pageTop, testSeen.mouse]")
    check(view == [1, 0, 0, 0, 0, 0],
          f"after a pinch and a long press: scale, scroll, page offset, mouse events {view}")


def check_quit(page):
    x, y = page.evaluate("(() => { const r = document.getElementById('quit')"
                         ".getBoundingClientRect();"
                         " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    page.touch("touchStart", [(1, round(x), round(y))])
    page.touch("touchEnd")
    check(wait_for(lambda: state(page) == "ended"),
          f"the quit button did not end the game: {state(page)}")
    check(page.evaluate("document.getElementById('quit').hidden"),
          "the quit button still shows over the ended game")


def check_recording(page, tool, node, folder, name):
    files = page.evaluate("quorvelPage.files")
    recorded, traced = files.get("quorvel-session.txt", ""), files.get("quorvel-trace.txt", "")
    lines = recorded.splitlines()
    keys = [line for line in lines if line.startswith("key ")]
    expected = ["key down 69", "key up 69"] * 3 + ["key down 27"]
    check(keys == expected, f"the recording's keys are {keys}, not {expected}")
    second = lines[lines.index("key down 69", lines.index("key up 69")):]
    check(any(line.startswith("mouse ") for line in second[:second.index("key up 69")]),
          "no pointer move recorded while both thumbs were down")
    script = folder / f"session-{name}.txt"
    script.write_text(recorded)
    check_replay_of_session(traced.splitlines(), replay(tool, node, script, folder).splitlines())


def play(browser, site, tool, node, folder, name, width, height, ratio):
    size = (width, height)
    page = browser.open(site.url("index.html?record&trace"), width, height, [WATCH], ratio,
                        touch=True)
    try:
        check(wait_for(lambda: state(page) == "running" and
                       page.evaluate("document.getElementById('canvas').width") > 0),
              f"the page did not start the game: {state(page)}")
        canvas = Canvas(page, ratio)
        check_tap_and_quit_hidden(page, size)
        check_steering(page, canvas, size, tool, node, folder, name)
        check_stick_rolls(page, canvas, size)
        check_both_then_cancel(page, canvas, size)
        size, canvas = turned(page, canvas, size, ratio)
        check_no_gestures(page, size)
        check_quit(page)
        check_recording(page, tool, node, folder, name)
    finally:
        page.close()


def main():
    site_folder, tool, node, _ = site_and_replay_arguments()
    def on_screen(name, width, height, ratio, folder):
        # Each screen in a browser of its own: in a tab that had played a whole touch session,
        # a page loaded in a new renderer (another origin, or the same one cross-origin
        # isolated by the site's worker) never got DevTools' first emulated touch.
        with Site(site_folder) as site, Browser() as browser:
            play(browser, site, tool, node, folder, name, width, height, ratio)
    with tempfile.TemporaryDirectory(prefix="quorvel-touch-") as temporary:
        failures = run_numbered(
            [(f"{name}, {width} x {height} at {ratio}: two thumbs roll, steer, let go and quit; "
              "no browser gesture; the recording replays",
              lambda n=name, w=width, h=height, r=ratio: on_screen(n, w, h, r, Path(temporary)))
             for name, width, height, ratio in SCREENS])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
