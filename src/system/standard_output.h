// Standard output as each operating system hands it over. One source file per system; the
// build picks the one for its target.
#pragma once

// From here on, standard output carries exactly the bytes written to it: a line ends in "\n"
// on every system, so what a program prints is the same wherever it runs. Call it before the
// first write.
void WriteStandardOutputAsBytes();
