#!/usr/bin/env python3
"""Prints every measurement's median and its ratio to its anchor's median from the same run.

Reads Google Benchmark JSON (--benchmark_format=json with repetitions; a row's label is
"anchor" or "vs ANCHOR") and window_bench.py's rows. A ratio is median / anchor median: for
times and memory lower is better, for frames per second higher. Rows with a goal show it.
Usage: report.py [--markdown] RESULTS.json...
"""
import argparse
import json
import re
import sys

# (name pattern, comparison, limit): the goals the figures are tracked against, on the ratio
# to the anchor; "~" asks for a ratio within 1 +- limit.
GOALS = [
    (r"BitBlt/\w+/(2400x2400|1920x1080)$", "<=", 1.1),
    (r"BitBlt/\w+/32x32$", "<=", 3.0),
    (r"MainLoopPass/1920x1080$", "<=", 2.0),
    (r"WaylandZoom/\dx/3840x2160$", "<=", 1.25),  # the game's zoom against a plain copy
    (r"window/main_loop/shm$", ">=", 0.75),
    (r"window/timedemo_tour$", ">=", 0.9),  # against the one-copy floor
    (r"window/timedemo_tour/wine$", "<=", 1.0),  # Wine's rate over the Linux build's
    (r"window/scale/2_on_3840x2160$", ">=", 1.5),  # zoomed by the server, against 4x the pixels
    (r"window/wayland/tour$", ">=", 1.0),  # native Wayland against Xwayland, one compositor
    (r"memory/peak/(headless|window/shm)$", "<=", 1.25),
    (r"window/max_fps_60/median_interval$", "~", 0.02),
    (r"window/pace_144hz/vsync/passes$", "~", 0.05),  # one pass per frame shown
]
# The same, on the median itself.
VALUE_GOALS = [
    (r"window/max_fps_60/cpu$", "<=", 0.2),
    # Input lag from a pointer move to the frame showing it, in refresh periods.
    (r"window/input_lag_\d+hz/vsync/median_periods$", "<=", 1.2),
    (r"window/input_lag_\d+hz/max_fps_\d+/median_periods$", "<=", 1.3),
    (r"window/input_lag_144hz/vsync/cpu$", "<=", 0.16),
]

NS_PER_UNIT = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
NOTE_COUNTERS = ("allocs/pass", "in_part")


def benchmark_rows(data):
    """Median rows of a Google Benchmark run, times in nanoseconds."""
    # Repetitions run interleaved; rows are shown in the order the benchmarks were registered.
    runs = sorted(data["benchmarks"], key=lambda run: run.get("family_index", 0))
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        label = run.get("label", "")
        notes = ", ".join(f"{name} {run[name]:.3g}" for name in NOTE_COUNTERS if name in run)
        yield {"name": run.get("run_name", run["name"]),
               "median": run["real_time"] * NS_PER_UNIT[run["time_unit"]], "unit": "ns",
               "anchor": label[3:] if label.startswith("vs ") else None,
               "runs": run.get("repetitions", 1), "notes": notes}


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path) as file:
            data = json.load(file)
        rows.extend(data["rows"] if "rows" in data else benchmark_rows(data))
    return rows


def shown(value, unit):
    if unit != "ns":
        return f"{value:.4g} {unit}"
    for name in ("ms", "us"):
        if value >= NS_PER_UNIT[name]:
            return f"{value / NS_PER_UNIT[name]:.4g} {name}"
    return f"{value:.4g} ns"


def goal_of(name, ratio, median):
    for goals, value, what in ((GOALS, ratio, ""), (VALUE_GOALS, median, " (median)")):
        for pattern, comparison, limit in goals:
            if re.search(pattern, name):
                if comparison == "~":
                    met, comparison = abs(value - 1) <= limit, "1 +-"
                else:
                    met = value <= limit if comparison == "<=" else value >= limit
                return f"{comparison} {limit:g}{what} {'met' if met else 'MISSED'}"
    return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("results", nargs="+")
    args = parser.parse_args()
    rows = read_rows(args.results)
    medians = {row["name"]: row["median"] for row in rows}
    table = [("measurement", "median", "anchor", "ratio", "goal", "notes")]
    for row in rows:
        anchor = row.get("anchor")
        if anchor is None:
            table.append((row["name"], shown(row["median"], row["unit"]), "(anchor)", "", "",
                          row.get("notes", "")))
            continue
        if anchor not in medians:
            sys.exit(f"report: {row['name']} names the anchor {anchor}, which is not in the run")
        ratio = row["median"] / medians[anchor]
        table.append((row["name"], shown(row["median"], row["unit"]), anchor, f"{ratio:.2f}",
                      goal_of(row["name"], ratio, row["median"]), row.get("notes", "")))
    if args.markdown:
        for i, line in enumerate(table):
            print("| " + " | ".join(line) + " |")
            if i == 0:
                print("|" + "---|" * len(line))
        return
    widths = [max(len(line[i]) for line in table) for i in range(len(table[0]))]
    for line in table:
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())


if __name__ == "__main__":
    main()
