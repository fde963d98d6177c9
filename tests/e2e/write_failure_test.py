#!/usr/bin/env python3
"""Every output a person asks for fails loudly: one message naming it, and a status not 0.

Usage: write_failure_test.py QUORVEL_EXECUTABLE QUORVEL_REPLAY_EXECUTABLE

One table of cases, each an output and a way for it to fail: a full disk (/dev/full), a closed
pipe, a folder where the file should go, a folder that does not exist, a read-only file (not
for root, who may write it all the same). The game runs on SDL's dummy driver, so no display
is needed; a recording, which runs until the game is told to end, is ended by SIGTERM once its
trace shows passes running: the game closes its files, reporting the failure, and then ends by
the signal, so there the status is the signal's and the report is what tells the failure.
"""

import os
import signal
import subprocess
import sys
import tempfile
from contextlib import contextmanager
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_test import end_started_processes, start, wait_for  # noqa: E402

DEMO = "size 320 240\nstart\nkey down 69\nframes 30\nkey down 27\nframes 1\n"
ENVIRONMENT = dict(os.environ, SDL_VIDEODRIVER="dummy")


def finished(process):
    _, error = process.communicate(timeout=120)
    return process.returncode, error.decode()


# The outputs: each runs its program with the target (None: standard output is the target)
# and standard output on `stdout`, and returns the status and what it said on standard error.
def replay_output(programs, work, target, stdout):
    script = work / "script.txt"
    script.write_text(DEMO if target is None else
                      DEMO.replace("frames 30\n", f"frames 30\nshot {target}\n"))
    return finished(start([programs["replay"], script], stdout=stdout, stderr=subprocess.PIPE,
                          env=ENVIRONMENT))


def game_output(option):
    def output(programs, work, target, stdout):
        demo = work / "demo.txt"
        demo.write_text(DEMO)
        command = [programs["game"], "--timedemo", demo]
        command += [option, target] if target is not None else []
        return finished(start(command, stdout=stdout, stderr=subprocess.PIPE, env=ENVIRONMENT))
    return output


def recording(programs, work, target, stdout):
    trace = work / "passes.trace"
    process = start([programs["game"], "--record", target, "--trace", trace], stdout=stdout,
                    stderr=subprocess.PIPE, env=ENVIRONMENT)
    wait_for(lambda: process.poll() is not None or (trace.exists() and trace.stat().st_size))
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    return finished(process)


# The ways to fail: each gives the target, the descriptor for standard output, and the name
# the message must give.
@contextmanager
def full_disk(work, to_standard_output):
    with open("/dev/full", "wb") as full:
        if to_standard_output:
            yield None, full.fileno(), "standard output"
        else:
            yield "/dev/full", subprocess.DEVNULL, '"/dev/full"'


@contextmanager
def closed_pipe(work, to_standard_output):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        yield None, writer, "standard output"
    finally:
        os.close(writer)


@contextmanager
def folder(work, to_standard_output):
    yield work, subprocess.DEVNULL, f'"{work}"'


@contextmanager
def missing_folder(work, to_standard_output):
    path = work / "no-such-folder" / "out.txt"
    yield path, subprocess.DEVNULL, f'"{path}"'


@contextmanager
def read_only_file(work, to_standard_output):
    path = work / "read-only.txt"
    path.write_text("")
    path.chmod(0o444)
    yield path, subprocess.DEVNULL, f'"{path}"'


STANDARD_OUTPUT_WAYS = [full_disk, closed_pipe]
FILE_WAYS = [full_disk, folder, missing_folder] + ([read_only_file] if os.geteuid() else [])
CASES = [
    ("quorvel-replay's standard output", replay_output, STANDARD_OUTPUT_WAYS, True),
    ("quorvel-replay's shot", replay_output, FILE_WAYS, False),
    ("quorvel --csv", game_output("--csv"), FILE_WAYS, False),
    ("quorvel --plot", game_output("--plot"), FILE_WAYS, False),
    ("quorvel --trace", game_output("--trace"), FILE_WAYS, False),
    ("quorvel --timedemo's summary", game_output(None), STANDARD_OUTPUT_WAYS, True),
    ("quorvel --record", recording, FILE_WAYS, False),
]


def main():
    programs = {"game": Path(sys.argv[1]).resolve(), "replay": Path(sys.argv[2]).resolve()}
    failures = 0
    try:
        for name, output, ways, to_standard_output in CASES:
            for way in ways:
                with tempfile.TemporaryDirectory(prefix="quorvel_write_") as folder_name, \
                        way(Path(folder_name), to_standard_output) as (target, stdout, shown):
                    status, error = output(programs, Path(folder_name), target, stdout)
                reports = [line for line in error.splitlines() if "cannot write" in line]
                ok = status != 0 and len(reports) == 1 and shown in reports[0]
                print(f"{'ok' if ok else 'FAILED'}: {name}, {way.__name__.replace('_', ' ')}: "
                      f"status {status}, {error.strip() or 'nothing on standard error'}")
                failures += not ok
    finally:
        end_started_processes()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
