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
