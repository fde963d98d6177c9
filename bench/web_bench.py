#!/usr/bin/env python3
"""Times the game built for WebAssembly against the same work done natively, as ratios taken in
one run (figures on a shared machine swing by tens of percent; ratios hold).

Usage: web_bench.py SITE_FOLDER NATIVE_REPLAY WASM_REPLAY_JS [--node NODE] [--passes N]
                    [--plots DIR]

1. Headless passes: quorvel-replay, native and under node, plays the same N passes at
   1920 x 1080 with the ball rolling; the time of each run (the median of three), start-up
   included, and their ratio.
2. The page in headless Chromium at 1920 x 1080: the shipped tour as a timed demo (its own
   summary), against a page that only presents a frame of that size as fast as the browser
   allows, by putImageData (what the game does) and by a WebGL texture. With --plots DIR, the
   plot of the tour's pass times that the page offers is written to DIR/tour-web.svg.
3. The tour at device pixel ratio 2, shown at scale 2, against ratio 1, in turns.
"""

import argparse
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from chromium import Browser, Site, wait_for  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
PRESENT_FRAMES = 600
SUMMARY = re.compile(r"(\d+) passes in ([\d.]+) s, ([\d.]+) frames per second; "
                     r"frame times: median ([\d.]+) ms")


def seconds_of(command, cwd):
    times = []
    for _ in range(3):
        start = time.monotonic()
        subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
    return statistics.median(times)


def headless_passes(native, wasm, node, passes, folder):
    script = folder / "passes.txt"
    script.write_text(f"size {WIDTH} {HEIGHT}\nmouse 1200 540\nstart\nkey down 69\n"
                      f"frames {passes}\n")
    native_s = seconds_of([native, str(script)], folder)
    wasm_s = seconds_of([node, wasm, str(script)], folder)
    print(f"headless, {passes} passes at {WIDTH}x{HEIGHT}: native {native_s:.2f} s "
          f"({passes / native_s:.0f} passes/s), wasm under node {wasm_s:.2f} s "
          f"({passes / wasm_s:.0f} passes/s); wasm/native time {wasm_s / native_s:.2f}")


def timed_tour(browser, site, ratio, plot=None):
    """The tour's rate and median pass in a 1920 x 1080 CSS viewport at this device ratio;
    given `plot`, the plot the page offers is written there."""
    page = browser.open(site.url("index.html?timedemo=tour"), WIDTH, HEIGHT, ratio=ratio)
    if not wait_for(lambda: page.evaluate("window.quorvelPage && quorvelPage.state")
                    in ("ended", "failed"), 300):
        raise SystemExit("web_bench: the tour did not end")
    summary = page.evaluate("quorvelPage.summary")
    offered = page.evaluate("quorvelPage.files['quorvel-frame-times.svg']")
    page.close()
    if plot:
        if not offered:
            raise SystemExit("web_bench: the page offers no plot of the tour")
        Path(plot).write_text(offered)
    found = SUMMARY.search(summary)
    if not found:
        raise SystemExit(f"web_bench: no summary: {summary!r}")
    return float(found.group(3)), float(found.group(4))


def dense_tour(browser, site, rounds=3):
    """The tour at device ratio 2 (scale 2: the same canvas, each pixel 2 x 2 device pixels)
    against ratio 1, in turns."""
    rates = {1: [], 2: []}
    for _ in range(rounds):
        for ratio in rates:
            rates[ratio].append(timed_tour(browser, site, ratio)[0])
    flat, dense = statistics.median(rates[1]), statistics.median(rates[2])
    print(f"chromium at {WIDTH}x{HEIGHT} CSS pixels: the tour at ratio 2 (scale 2) "
          f"{dense:.1f} passes/s, at ratio 1 {flat:.1f}; ratio 2 / ratio 1 {dense / flat:.2f}")


def browser_tour(site_folder, folder, plots):
    present = folder / "present"
    shutil.copytree(Path(__file__).resolve().parent / "web", present)
    with Site(site_folder) as site, Site(present) as present_site, Browser() as browser:
        tour_rate, tour_median = timed_tour(browser, site, 1,
                                            plots and Path(plots) / "tour-web.svg")
        rates = {}
        for way, query in (("putImageData", ""), ("WebGL", "?webgl")):
            page = browser.open(present_site.url("present.html" + query), WIDTH, HEIGHT)
            wait_for(lambda: page.evaluate("typeof window.presentResult") == "function")
            rates[way] = page.evaluate(f"presentResult({PRESENT_FRAMES})")
            page.close()
        print(f"chromium at {WIDTH}x{HEIGHT}: the tour {tour_rate:.1f} passes/s "
              f"(median {tour_median:.3f} ms); presenting only: putImageData "
              f"{rates['putImageData']:.0f} frames/s, WebGL {rates['WebGL']:.0f} frames/s; "
              f"tour/presenting (putImageData) {tour_rate / rates['putImageData']:.2f}")
        dense_tour(browser, site)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("wasm")
    parser.add_argument("--node", default="node")
    parser.add_argument("--passes", type=int, default=2000)
    parser.add_argument("--plots", metavar="DIR",
                        help="write the page's plot of the tour to DIR/tour-web.svg")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quorvel-web-bench-") as temporary:
        folder = Path(temporary)
        headless_passes(str(Path(options.native).resolve()), str(Path(options.wasm).resolve()),
                        options.node, options.passes, folder)
        browser_tour(Path(options.site).resolve(), folder, options.plots)


if __name__ == "__main__":
    main()
