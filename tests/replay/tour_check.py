#!/usr/bin/env python3
"""Checks the shipped demo, demos/tour.txt, through quorvel-replay.

Usage: tour_check.py QUORVEL_REPLAY SOURCE_DIR

- it is what tools/make_tour.py writes, so the generator and the file agree;
- two replays print the same trace, so it plays deterministically;
- at 1920 x 1080 the walls hold the ball's position within x 960..1440 and y 512..1888: the
  tour reaches all four walls and the four corners;
- it rolls in every direction (heading plus the key's offset, in eight sectors of 45 degrees),
  reaches full speed (25) and comes to rest for 100 passes in a row.
"""

import subprocess
import sys
from pathlib import Path

WALLS = {"left": 960.0, "right": 1440.0, "top": 512.0, "bottom": 1888.0}
KEY_OFFSET = {0: -90, 1: 0, 2: 90, 3: 180}  # Direction code to degrees from the heading
FULL_SPEED = 25.0


def main():
    replay, source = sys.argv[1], Path(sys.argv[2])
    tour = source / "demos" / "tour.txt"
    generated = subprocess.run([sys.executable, str(source / "tools" / "make_tour.py")],
                               check=True, capture_output=True, text=True).stdout
    failures = []
    if generated != tour.read_text():
        failures.append("demos/tour.txt differs from what tools/make_tour.py writes")

    traces = [subprocess.run([replay, str(tour)], check=True, capture_output=True,
                             text=True).stdout for _ in range(2)]
    if traces[0] != traces[1]:
        failures.append("two replays of the tour differ")
    rows = [line.split() for line in traces[0].splitlines() if line.startswith("frame ")]
    xs = [float(row[2]) for row in rows]
    ys = [float(row[3]) for row in rows]
    if (min(xs), max(xs), min(ys), max(ys)) != tuple(WALLS.values()):
        failures.append(f"walls: x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
    corners = {(x, y) for x, y in zip(xs, ys)
               if x in (WALLS["left"], WALLS["right"]) and y in (WALLS["top"], WALLS["bottom"])}
    if len(corners) != 4:
        failures.append(f"corners reached: {sorted(corners)}")

    sectors = set()
    resting = longest_rest = 0
    top_speed = 0.0
    for row in rows:
        speed = max(abs(float(row[4])), abs(float(row[5])))
        top_speed = max(top_speed, speed)
        resting = resting + 1 if speed == 0 else 0
        longest_rest = max(longest_rest, resting)
        if int(row[12]) != 0:  # Moving
            sectors.add(((int(row[10]) + KEY_OFFSET[int(row[11])]) % 360) // 45)
    if len(sectors) != 8:
        failures.append(f"directions rolled: sectors {sorted(sectors)} of 0..7")
    if top_speed != FULL_SPEED:
        failures.append(f"top speed {top_speed}")
    if longest_rest < 100:
        failures.append(f"longest rest {longest_rest} passes")

    print(f"tour: {len(rows)} passes, corners {len(corners)}, sectors {len(sectors)}, "
          f"top speed {top_speed}, longest rest {longest_rest}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
