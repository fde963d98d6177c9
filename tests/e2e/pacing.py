"""The game's pace seen from outside: passes a second, counted from its --trace written into
a FIFO, and its share of a core, read from /proc.

The trace reaches the FIFO in whole buffers of the C library's, each written at the end of a
pass, so the time a buffer arrives is the time of that pass: passes a second are counted
between the first and the last buffer of a measured stretch.
"""

import os
import threading
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


class PassCounter:
    """Reads the trace FIFO at `path` in a thread of its own, noting when each buffer came
    and how many passes the trace held then."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path)
        self.arrivals = []  # (monotonic time, passes traced so far)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        passes = 0
        with open(self.path, "rb", buffering=0) as trace:
            while chunk := trace.read(1 << 16):
                passes += chunk.count(b"\n")
                self.arrivals.append((time.monotonic(), passes))

    def passes_per_second(self, start, end):
        """Passes a second between the first and last buffer that came from start to end;
        None when fewer than two came."""
        inside = [arrival for arrival in self.arrivals if start <= arrival[0] <= end]
        if len(inside) < 2 or inside[-1][0] == inside[0][0]:
            return None
        return (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])


def cpu_seconds(pid):
    """The process's CPU time so far, user and system, all threads."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def measure(process, counter, seconds):
    """(passes a second, share of a core) over the next `seconds` of the game's run."""
    start, cpu_start = time.monotonic(), cpu_seconds(process.pid)
    time.sleep(seconds)
    end, cpu_end = time.monotonic(), cpu_seconds(process.pid)
    return counter.passes_per_second(start, end), (cpu_end - cpu_start) / (end - start)
