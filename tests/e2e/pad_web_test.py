#!/usr/bin/env python3
"""Plays the web page in a headless browser with a pad put in place before the page loads: a
script that answers navigator.getGamepads with a pad of the standard mapping, which the test
moves through the page.

Usage: pad_web_test.py SITE_FOLDER QUORVEL_REPLAY [--node NODE] [--browser chromium|firefox]
                       [--firefox-modules FOLDER]

The checks, in one session played with ?record&trace:
  1 the left stick pushed up until the backdrop moves, then let go, holds E and lets it go
  2 the pad gone while the stick is pushed lets go of E at once; the backdrop comes to rest
  3 the right stick turns the crosshair round the ball, clockwise for right; it is held for
    the game's next eight readings of the pad, not for as long as the test takes to see the
    crosshair move, so that how far it turns does not depend on the browser's speed
  4 Back ends the game
  5 the recording has E down and up twice and Escape, no other key, and the replay of the
    recording gives the page's own trace, pass for pass
and then:
  6 where getGamepads throws (a permissions policy that forbids pads), the game plays on

The browser is ended by its id when the test ends, however it ends.
"""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chromium import WAIT_SECONDS, Site, wait_for  # noqa: E402
from demo_test import check_replay_of_session  # noqa: E402
from pad_window_test import check_turns_clockwise  # noqa: E402
from web_test import (CanvasShot, hold_e_until_scrolled, open_game, replay,  # noqa: E402
                      run_page_test, site_and_replay_arguments, state, strip)
from window_test import backdrop_shifts, check, wait_until_still  # noqa: E402

# A pad of the standard mapping, at rest, that the test moves through window.testPad; the
# right stick is held right for the next testPad.rightReadings readings.
PAD = """
window.testPad = {id: "test pad", index: 0, connected: true, mapping: "standard",
                  timestamp: 0, axes: [0, 0, 0, 0], rightReadings: 0,
                  buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
navigator.getGamepads = () => {
  const pad = window.testPad;
  pad.axes[2] = pad.rightReadings > 0 ? 1 : 0;
  pad.rightReadings = Math.max(0, pad.rightReadings - 1);
  return [pad.connected ? pad : null];
};
"""
RIGHT_READINGS = 8
FORBIDDEN = """
navigator.getGamepads = () => { throw new DOMException("not allowed", "SecurityError"); };
"""
BACK = 8


def push_until_moved(page, what):
    before = strip(page)
    page.evaluate("testPad.axes[1] = -1")
    check(wait_for(lambda: backdrop_shifts(before, strip(page)) != [0]),
          f"{what}: the left stick pushed up did not scroll the backdrop")


def play(browser, site, tool, node, folder):
    page = open_game(browser, site, "?record&trace", before_load=[PAD])
    push_until_moved(page, "left stick up")
    page.evaluate("testPad.axes[1] = 0")
    wait_until_still(lambda: strip(page), "left stick let go", WAIT_SECONDS)
    print("ok 1 - the left stick up held E until let go", flush=True)

    push_until_moved(page, "left stick up again")
    page.evaluate("testPad.connected = false")
    wait_until_still(lambda: strip(page), "pad gone", WAIT_SECONDS)
    print("ok 2 - the pad gone mid-hold rests the ball", flush=True)

    page.evaluate("testPad.axes[1] = 0; testPad.connected = true")
    check_turns_clockwise(lambda on: page.evaluate(
                              f"testPad.rightReadings = {RIGHT_READINGS if on else 0}"),
                          lambda rows: CanvasShot(page, rows), lambda: CanvasShot(page))
    print("ok 3 - the right stick turns the crosshair clockwise", flush=True)

    page.evaluate(f"testPad.buttons[{BACK}] = {{pressed: true, value: 1}}")
    check(wait_for(lambda: state(page) == "ended"), f"Back did not end the game: {state(page)}")
    print("ok 4 - Back ends the game", flush=True)

    files = page.evaluate("quorvelPage.files")
    page.close()
    recorded, traced = files.get("quorvel-session.txt", ""), files.get("quorvel-trace.txt", "")
    keys = [line for line in recorded.splitlines() if line.startswith("key ")]
    expected = ["key down 69", "key up 69", "key down 69", "key up 69", "key down 27"]
    check(keys == expected, f"the recording's keys are {keys}, not {expected}")
    (folder / "session.txt").write_text(recorded)
    check_replay_of_session(traced.splitlines(),
                            replay(tool, node, folder / "session.txt", folder).splitlines())
    print("ok 5 - the recording holds E and Escape and replays to the page's trace", flush=True)


def check_forbidden(browser, site):
    page = open_game(browser, site, before_load=[FORBIDDEN])
    check(hold_e_until_scrolled(page), "with getGamepads throwing, E did not scroll the backdrop")
    page.close()
    print("ok 6 - where getGamepads throws, the game plays on", flush=True)


def main():
    site_folder, tool, node, browser = site_and_replay_arguments()
    with tempfile.TemporaryDirectory(prefix="quorvel-pad-") as temporary, \
            Site(site_folder) as site, browser:
        play(browser, site, tool, node, Path(temporary))
        check_forbidden(browser, site)


if __name__ == "__main__":
    run_page_test(main)
