#!/usr/bin/env python3
"""The real window under a private Xvfb at 1920 x 1080, measured from outside the game.

bench/present_shim.so is preloaded into the game and into bench/present_loop (a window that
only presents); it counts presents, times a run of frames after a warm-up and reports the time
from launch to the first present and the peak resident memory. Both presentation paths are
measured: shared memory (the game's own X11 path; SDL_FRAMEBUFFER_ACCELERATION=0 for the
present-only loop) and SDL's default, software OpenGL here (=1, with the game sent through SDL's
window surface by QUORVEL_PRESENT=surface; the environment outranks the game's hint).
present_loop --copy-view writes the view straight into the window surface before each present.
The shim also counts the allocations made while the game's frames are timed. Peak memory is
also taken from the headless replay tool, and both are set against the bytes of the game's
surfaces, read from frame_bench's results.

The shipped demo, demos/tour.txt, is timed with quorvel --timedemo in the same server, set
against the floor: bench/shm_floor, plain Xlib that copies one view a frame out of a map-sized
picture into a shared-memory image, puts it and waits for the server. The tour also runs
through SDL's window surface (QUORVEL_PRESENT=surface), the path taken where the X11 one is not.
Given --windows-game, the Windows build's quorvel.exe plays the same demo under Wine (a prefix
of its own, made before the runs) in the same server, set against the Linux build's tour. The
floor, the tours and Wine's tour take turns, round after round, so that a burst of other work on
the machine falls on all of them alike.
Wine presents through its own X11 driver, not through Windows' desktop compositor, so this
says how the Windows build fares under Wine, not on Windows.

The tour is also shown at --scale 2 on a 3840 x 2160 server, set against the tour widened to
3840 x 2160 at --scale 1 on that server and against the plain tour at --scale 1 in the
1920 x 1080 one, in turns.

The game capped with --max-fps 60 is timed on the shared-memory path too: the median and the
99th percentile of the intervals between its presents, against 1/60 s, and the CPU time it
takes per second of wall time (all its threads, from the present counter's process clock),
against the uncapped game's.

Writes rows for bench/report.py: {"rows": [{name, median, unit, anchor, runs}]}.
With --plots DIR, the last round's tour on X11 and under Wine are plotted (--plot) in DIR as
tour-x11.svg and tour-wine.svg.

Usage: window_bench.py BUILD_DIR FRAME_BENCH_JSON OUT_JSON [--runs N] [--windows-game EXE]
       [--plots DIR]
"""
import argparse
import contextlib
import json
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1920, 1080
DENSE = (3840, 2160)  # a 4K screen, where the game is shown at scale 2
WARMUP = 30
FRAMES = {"shm": 400, "opengl": 60}  # the software OpenGL path is slow: fewer frames
ACCELERATION = {"shm": "0", "opengl": "1"}
TIMEOUT = 120
PACED_FPS = 60
PACED_FRAMES = 300  # five seconds at the cap
WINE = "/usr/lib/wine/wine64"
TOUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demos", "tour.txt")
FLOOR_FRAMES = 6665  # as many frames as the tour has passes, so both span a like time
FLOOR = re.compile(r"([\d.]+) frames per second")
SUMMARY = re.compile(r"(\d+) passes in ([\d.]+) s, ([\d.]+) frames per second; frame times: "
                     r"median ([\d.]+) ms, 99th percentile ([\d.]+) ms, worst ([\d.]+) ms")


class Xvfb:
    """A private X server on a free display, ended on exit."""

    def __init__(self, size=(WIDTH, HEIGHT)):
        self.size = size

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.process.kill()
            sys.exit("window_bench: Xvfb did not start (is the xvfb package installed?)")
        self.display = ":" + number
        return self

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(timeout=10)


def run_counted(command, path, display, shim, extra_env=None, frames=None):
    """One run of an SDL program under the present counter; its report as a dict."""
    program = command[0]
    frames = frames or FRAMES[path]
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        env = dict(os.environ, DISPLAY=display, LD_PRELOAD=shim, **(extra_env or {}),
                   SDL_FRAMEBUFFER_ACCELERATION=ACCELERATION[path],
                   QUORVEL_BENCH_WARMUP=str(WARMUP), QUORVEL_BENCH_FRAMES=str(frames),
                   QUORVEL_BENCH_OUT=out.name, QUORVEL_BENCH_LAUNCH_NS=str(time.monotonic_ns()))
        result = subprocess.run(command, env=env, cwd=os.path.dirname(program),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=TIMEOUT, check=False)
        report = out.read().decode()
    if not report:
        sys.exit(f"window_bench: {program} ended (status {result.returncode}) before "
                 f"presenting {WARMUP + frames} frames: {result.stderr.decode().strip()}")
    return json.loads(report)


def timedemo(game, display, launcher=(), extra_env=None, script=TOUR, options=()):
    """One timed run of the tour: passes, seconds, rate, median, 99th percentile, worst.
    `options` may ask for a plot (--plot OUT) as for any option of the game."""
    env = dict(os.environ, DISPLAY=display, **(extra_env or {}))
    result = subprocess.run([*launcher, game, "--timedemo", script, *options], env=env,
                            cwd=os.path.dirname(game),
                            capture_output=True, text=True, timeout=TIMEOUT * 5, check=False)
    found = SUMMARY.search(result.stdout)
    if result.returncode != 0 or not found:
        sys.exit(f"window_bench: the timed demo failed (status {result.returncode}): "
                 f"{result.stdout.strip()} {result.stderr.strip()}")
    return [float(value) for value in found.groups()]


def percentile(values, share):
    """The value below which `share` of the values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(share * len(ordered)) - 1))]


def cores(report):
    return report["cpu_seconds"] / report["seconds"]


def paced_rows(game, display, shim, uncapped_runs, runs):
    """The game at --max-fps 60 against 1/60 s and the uncapped game's CPU time."""
    paced = [run_counted([game, "--max-fps", str(PACED_FPS)], "shm", display, shim,
                         frames=PACED_FRAMES) for _ in range(runs)]
    target = "window/max_fps_60/target_interval"
    uncapped = "window/main_loop/shm/cpu"
    return [row(target, [1000 / PACED_FPS], "ms", None),
            row("window/max_fps_60/median_interval",
                [statistics.median(r["intervals_ms"]) for r in paced], "ms", target),
            row("window/max_fps_60/p99_interval",
                [percentile(r["intervals_ms"], 0.99) for r in paced], "ms", target),
            row(uncapped, [cores(r) for r in uncapped_runs], "cores", None),
            row("window/max_fps_60/cpu", [cores(r) for r in paced], "cores", uncapped)]


class WinePrefix:
    """A Wine prefix of its own, made before the runs and ended with its server after them."""

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.env = {"WINEPREFIX": self.folder.name, "WINEDEBUG": "-all"}
        subprocess.run([WINE, "wineboot", "--init"], env=dict(os.environ, **self.env),
                       capture_output=True, timeout=TIMEOUT, check=True)
        # The desktop process wineboot started must be gone before a window is asked for.
        self.server(["-w"])
        return self

    def server(self, arguments):
        subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), *arguments],
                       env=dict(os.environ, **self.env), check=False, timeout=TIMEOUT)

    def __exit__(self, *_):
        self.server(["--kill"])
        self.folder.cleanup()


def floor_fps(floor, display):
    """One run of the one-copy floor: frames per second."""
    result = subprocess.run([floor, str(FLOOR_FRAMES)], env=dict(os.environ, DISPLAY=display),
                            capture_output=True, text=True, timeout=TIMEOUT, check=False)
    found = FLOOR.search(result.stdout)
    if result.returncode != 0 or not found:
        sys.exit(f"window_bench: the floor failed (status {result.returncode}): "
                 f"{result.stdout.strip()} {result.stderr.strip()}")
    return float(found.group(1))


def tour_rows(tours, name, anchor):
    """The rate, median and 99th-percentile pass of a list of timed tours."""
    median_anchor = "window/timedemo_tour/median_pass" if anchor != "window/shm_floor" else None
    p99_anchor = ("window/timedemo_tour/p99_pass" if median_anchor
                  else "window/timedemo_tour/median_pass")
    return [row(name, [tour[2] for tour in tours], "fps", anchor),
            row(f"{name}/median_pass", [tour[3] for tour in tours], "ms", median_anchor),
            row(f"{name}/p99_pass", [tour[4] for tour in tours], "ms", p99_anchor)]


def plot_option(plots, name, last):
    """--plot for the last round's tour when plots are asked for: plots/tour-NAME.svg."""
    return ("--plot", os.path.join(plots, f"tour-{name}.svg")) if plots and last else ()


def tour_rounds(game, floor, display, runs, wine_exe, plots):
    """The floor, the tour on both Linux paths and, given wine_exe, under Wine, in turns; the
    last round's tours on X11 and under Wine plotted in the folder `plots`, if given."""
    floors, tours, surface_tours, wine_tours = [], [], [], []
    with contextlib.ExitStack() as stack:
        prefix = stack.enter_context(WinePrefix()) if wine_exe else None
        for round_number in range(runs):
            last = round_number == runs - 1
            floors.append(floor_fps(floor, display))
            tours.append(timedemo(game, display, options=plot_option(plots, "x11", last)))
            surface_tours.append(timedemo(game, display, extra_env={"QUORVEL_PRESENT": "surface"}))
            if prefix:
                wine_tours.append(timedemo(wine_exe, display, [WINE], prefix.env,
                                           options=plot_option(plots, "wine", last)))
    rows = [row("window/shm_floor", floors, "fps", None)]
    rows += tour_rows(tours, "window/timedemo_tour", "window/shm_floor")
    rows.append(row("window/timedemo_tour/sdl_surface", [tour[2] for tour in surface_tours],
                    "fps", "window/shm_floor"))
    if wine_tours:
        rows += tour_rows(wine_tours, "window/timedemo_tour/wine", "window/timedemo_tour")
    return rows


def widened_tour(folder, size):
    """The tour in a drawing area of another size, the pointer at the same offsets from its
    centre, so that it turns the same way."""
    shift_x, shift_y = (size[0] - WIDTH) // 2, (size[1] - HEIGHT) // 2
    lines = []
    with open(TOUR) as tour:
        for line in tour:
            words = line.split()
            if words[:1] == ["size"]:
                line = f"size {size[0]} {size[1]}\n"
            elif words[:1] == ["mouse"]:
                line = f"mouse {int(words[1]) + shift_x} {int(words[2]) + shift_y}\n"
            lines.append(line)
    path = os.path.join(folder, "tour_wide.txt")
    with open(path, "w") as out:
        out.writelines(lines)
    return path


def scale_rounds(game, display, runs):
    """The tour shown at scale 2 on a 3840 x 2160 server (1920 x 1080 game pixels zoomed by the
    server) against the tour at scale 1 on the same server (3840 x 2160 game pixels) and on the
    1920 x 1080 one, in turns."""
    zoomed, wide, small = [], [], []
    with Xvfb(DENSE) as dense, tempfile.TemporaryDirectory() as folder:
        wide_tour = widened_tour(folder, DENSE)
        for _ in range(runs):
            zoomed.append(timedemo(game, dense.display, options=("--scale", "2")))
            wide.append(timedemo(game, dense.display, script=wide_tour, options=("--scale", "1")))
            small.append(timedemo(game, display, options=("--scale", "1")))
    rate = lambda tours: [tour[2] for tour in tours]
    return [row("window/scale/1_on_3840x2160", rate(wide), "fps", None),
            row("window/scale/2_on_3840x2160", rate(zoomed), "fps", "window/scale/1_on_3840x2160"),
            row("window/scale/1_on_1920x1080", rate(small), "fps", None),
            row("window/scale/2_on_3840x2160/vs_1920x1080", rate(zoomed), "fps",
                "window/scale/1_on_1920x1080")]


def built(build, name):
    """A program of the build, wherever the build's layout puts it."""
    for folder in ("", "src/program", "tools", "bench"):
        path = os.path.join(build, folder, name)
        if os.path.exists(path):
            return path
    sys.exit(f"window_bench: {name} is not in {build}: build with QUORVEL_BACKEND=sdl")


def headless_peak_mib(replay):
    """Peak resident memory of the game on the headless backend: 300 passes, ball moving."""
    script = f"size {WIDTH} {HEIGHT}\nclock 1\nstart\nkey down 69\nframes 300\n"
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run([replay, "-"], input=script.encode(), stdout=subprocess.DEVNULL, check=True,
                   timeout=TIMEOUT)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if peak <= before:
        sys.exit("window_bench: the replay tool's peak memory hides behind an earlier child's")
    return peak / 1024


def surface_mib(frame_bench_json):
    """The game's surfaces at 1920 x 1080, as frame_bench counted them."""
    with open(frame_bench_json) as file:
        for row in json.load(file)["benchmarks"]:
            if row["name"].startswith(f"MainLoopPass/{WIDTH}x{HEIGHT}") and "surface_bytes" in row:
                return row["surface_bytes"] / 2**20
    sys.exit(f"window_bench: no surface_bytes for {WIDTH}x{HEIGHT} in {frame_bench_json}")


def row(name, values, unit, anchor):
    return {"name": name, "median": statistics.median(values), "unit": unit, "anchor": anchor,
            "runs": len(values)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("frame_bench_json")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--windows-game")
    parser.add_argument("--plots", metavar="DIR", help="plot the tours' pass times in DIR")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    game = built(build, "quorvel")
    loop = built(build, "present_loop")
    floor = built(build, "shm_floor")
    shim = built(build, "libpresent_shim.so")

    # Peak memory first, so no larger child has raised RUSAGE_CHILDREN's maximum yet.
    headless_peak = headless_peak_mib(built(build, "quorvel-replay"))
    surfaces = surface_mib(args.frame_bench_json)
    window_surface = WIDTH * HEIGHT * 4 / 2**20

    rows = [row("memory/surfaces", [surfaces], "MiB", None),
            row("memory/peak/headless", [headless_peak], "MiB", "memory/surfaces"),
            row("memory/surfaces+window", [surfaces + window_surface], "MiB", None)]
    with Xvfb() as x:
        for path in ("shm", "opengl"):
            runs = lambda command, env=None: [run_counted(command, path, x.display, shim, env)
                                              for _ in range(args.runs)]
            loop_runs = runs([loop])
            copy_runs = runs([loop, "--copy-view"])
            game_runs = runs([game], {"QUORVEL_PRESENT": "surface"} if path == "opengl" else None)
            fps = lambda runs: [r["frames"] / r["seconds"] for r in runs]
            anchor = f"window/present_only/{path}"
            rows.append(row(anchor, fps(loop_runs), "fps", None))
            main_loop = row(f"window/main_loop/{path}", fps(game_runs), "fps", anchor)
            allocations = max(r["allocations"] / r["frames"] for r in game_runs)
            main_loop["notes"] = f"allocs/frame {allocations:.3g}"
            rows.append(main_loop)
            rows.append(row(f"window/one_view_copy/{path}", fps(copy_runs), "fps", anchor))
            first = f"start/first_present/present_only/{path}"
            rows.append(row(first, [r["first_present_ms"] for r in loop_runs], "ms", None))
            rows.append(row(f"start/first_present/game/{path}",
                            [r["first_present_ms"] for r in game_runs], "ms", first))
            rows.append(row(f"memory/peak/window/{path}",
                            [r["peak_rss_kib"] / 1024 for r in game_runs], "MiB",
                            "memory/surfaces+window"))
            if path == "shm":
                rows += paced_rows(game, x.display, shim, game_runs, args.runs)
        wine_exe = os.path.abspath(args.windows_game) if args.windows_game else None
        plots = os.path.abspath(args.plots) if args.plots else None
        rows += tour_rounds(game, floor, x.display, args.runs, wine_exe, plots)
        rows += scale_rounds(game, x.display, args.runs)
    with open(args.out, "w") as file:
        json.dump({"rows": rows}, file, indent=1)


if __name__ == "__main__":
    main()
