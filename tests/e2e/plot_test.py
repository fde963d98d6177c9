#!/usr/bin/env python3
"""A timed demo's --plot: an SVG picture whose points are the --csv file's passes.

Usage: plot_test.py QUORVEL_EXECUTABLE

The game plays a short demo on SDL's dummy driver (no display needed) with --csv and --plot.
The checks, each reported on its own line:
  1 the plot parses as XML, an SVG picture whose title names the demo's file, the backend, the
    drawing area's size, the scale and the version
  2 each column of the plot holds exactly the fastest and the slowest pass of the CSV that
    began in the time it spans
  3 --plot without --timedemo is refused with a hint and status 2
  4 librsvg (rsvg-convert) draws the median's line one or two pixels thick, as browsers do
"""

import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from fractions import Fraction
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"
# Columns across the plot area where the median's line is looked for: a label (the worst
# pass's, with its white outline) may hide it at some.
LINE_COLUMNS = [64 + 60 * step for step in range(1, 11)]
DEMO = "size 320 240\nstart\nkey down 69\nframes 200\nmouse 10 10\nframes 200\n"
ENVIRONMENT = dict(os.environ, SDL_VIDEODRIVER="dummy")


def microseconds(milliseconds):
    """A time written with three decimals, as the CSV and the plot write them, exactly."""
    whole, _, fraction = milliseconds.partition(".")
    return int(whole) * 1000 + int(fraction.ljust(3, "0"))


def plot_columns(svg_text):
    """The plot's title and its columns: {column: {the times of its points}}, in microseconds.
    The points are in the picture's pixels, each column's at its middle, and their y exact:
    a time reads back from the plot area's rectangle and the time at its top."""
    root = ElementTree.fromstring(svg_text)
    assert root.tag == SVG + "svg", root.tag
    area = root.find(f".//{SVG}clipPath/{SVG}rect")
    left, bottom = int(area.get("x")), int(area.get("y")) + int(area.get("height"))
    passes = root.find(f".//{SVG}polyline[@id='passes']")
    top = int(passes.get("data-top-microseconds"))
    columns = {}
    for point in passes.get("points").split():
        x, y = (Fraction(value) for value in point.split(","))
        time = (bottom - y) * top / int(area.get("height"))
        assert x - left - Fraction(1, 2) == int(x - left) and time == int(time), point
        columns.setdefault(int(x - left), set()).add(int(time))
    return root.findtext(SVG + "title"), int(passes.get("data-column-microseconds")), columns


def png_rows(png):
    """A PNG's pixels as rows of RGB bytes, decoded by ImageMagick's convert."""
    width, height = struct.unpack(">II", png[16:24])
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                         capture_output=True, check=True).stdout
    return [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]


MEDIAN_STROKE = 'stroke="#2e9a3e"/>'  # the median's line, and nothing else, ends so


def median_line_rows(drawn, without, left, top):
    """For each of LINE_COLUMNS, the rows of the picture drawn with its corner at (left, top)
    that the median's line changes: `drawn` against `without`, the same picture drawn with the
    line's stroke taken away, as rows of RGB bytes. Over the passes' blue, half a row of green
    is no longer green, so the line is told by what it changes."""
    def changed(x, y):
        at = (left + x) * 3
        return drawn[top + y][at:at + 3] != without[top + y][at:at + 3]
    return [[y for y in range(420) if changed(x, y)] for x in LINE_COLUMNS]


def rsvg_median_rows(svg_text):
    """median_line_rows of the plot as librsvg draws it."""
    def drawn(text):
        return png_rows(subprocess.run(["rsvg-convert", "-f", "png"], input=text.encode(),
                                       capture_output=True, check=True).stdout)
    assert svg_text.count(MEDIAN_STROKE) == 1, "the plot has no median's line to look for"
    return median_line_rows(drawn(svg_text),
                            drawn(svg_text.replace(MEDIAN_STROKE, 'stroke="none"/>')), 0, 0)


def thin_line_problem(columns):
    """Why the median's line, as median_line_rows found it, is not a thin line, or None: it
    must show in most columns, and be one or two rows thick wherever it shows."""
    shown = [rows for rows in columns if rows]
    if len(shown) * 2 < len(columns):
        return f"the line shows in {len(shown)} of {len(columns)} columns"
    thick = [rows for rows in shown if len(rows) > 2 or rows[-1] - rows[0] > 1]
    return (f"the line is thicker than two rows in {len(thick)} columns, at rows {thick[0]}"
            if thick else None)


def csv_columns(csv_text, column_microseconds):
    """The fastest and the slowest pass begun in each column, from the CSV."""
    columns = {}
    start = 0
    for line in csv_text.splitlines()[1:]:
        time = microseconds(line.split(",")[1])
        column = columns.setdefault(start // column_microseconds, [time, time])
        column[0], column[1] = min(column[0], time), max(column[1], time)
        start += time
    return {index: set(times) for index, times in columns.items()}


def main():
    game = Path(sys.argv[1]).resolve()
    version = subprocess.run([game, "--version"], capture_output=True, text=True).stdout.strip()
    failures = 0

    def check(ok, what, detail=""):
        nonlocal failures
        print(f"{'ok' if ok else 'FAILED'}: {what}{': ' + detail if detail and not ok else ''}")
        failures += not ok

    with tempfile.TemporaryDirectory(prefix="quorvel_plot_") as folder_name:
        folder = Path(folder_name)
        demo, csv, plot = folder / "demo.txt", folder / "demo.csv", folder / "demo.svg"
        demo.write_text(DEMO)
        result = subprocess.run([game, "--timedemo", demo, "--csv", csv, "--plot", plot],
                                capture_output=True, text=True, env=ENVIRONMENT, timeout=120)
        check(result.returncode == 0, "the timed demo ends with status 0", result.stderr)
        svg_text = plot.read_text()
        title, width, columns = plot_columns(svg_text)
        wanted = f"{demo.name}, SDL dummy, 320 x 240, scale 1, Quorvel {version}"
        check(title == f"Frame times: {wanted}", "1 the plot is an SVG picture named for its run",
              f"{title!r} is not {wanted!r}")
        expected = csv_columns(csv.read_text(), width)
        check(columns == expected and len(columns) > 100,
              "2 each column holds the fastest and the slowest pass of the CSV begun in it",
              f"{len(columns)} columns against {len(expected)}")
        refused = subprocess.run([game, "--plot", plot], capture_output=True, text=True,
                                 env=ENVIRONMENT, timeout=60)
        check(refused.returncode == 2 and "--timedemo" in refused.stderr,
              "3 --plot without --timedemo is refused with a hint and status 2",
              f"status {refused.returncode}, {refused.stderr.strip()}")
        problem = thin_line_problem(rsvg_median_rows(svg_text))
        check(problem is None, "4 librsvg draws the median's line a pixel or two thick",
              problem)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
