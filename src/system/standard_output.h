// Standard output as each operating system hands it over. One source file per system; the
// build picks the one for its target.
#pragma once

// From here on, standard output carries exactly the bytes written to it: a line ends in "\n"
// on every system, so what a program prints is the same wherever it runs. Call it before the
// first write.
void WriteStandardOutputAsBytes();

// A program of Windows' GUI subsystem started from a console gets no standard output or error
// there: this attaches to the console of the process that started it and points each of the
// two that is not redirected to a file or a pipe at it. A program started from the desktop
// has no such console, and none is opened. Nothing to do on other systems. Call it before
// the first write.
void UseParentConsole();

// A write to a pipe whose reader has gone fails like any other write, to be reported, instead
// of ending the process by a signal halfway through a line (SIGPIPE, on Linux). Nothing to do
// where the system has no such signal. Call it before the first write.
void ReportClosedPipes();
