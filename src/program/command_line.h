// The game's command line: play, or record the session, or time a demo.
#pragma once

#include <optional>
#include <string>

struct CommandLine {
  std::string record;    // --record FILE: the session written as a replay script
  std::string trace;     // --trace FILE: the trace line of every pass written
  std::string timedemo;  // --timedemo FILE: a replay script played as fast as it runs
  std::string csv;       // --csv OUT: with --timedemo, one line of times per pass
  std::string plot;      // --plot OUT: with --timedemo, the pass times plotted as SVG
  int maxFps = 0;        // --max-fps N: at most N frames a second; 0 for no cap
  bool vsync = false;    // --vsync: one present per refresh of the display, waiting for it
  int scale = 0;         // --scale N: each game pixel N x N screen pixels; 0 for auto
};

// What the command line asks: the options to play with, or a text to print and the exit
// status to end with (--help and --version: 0; a mistake: 2, with a hint). With options, a
// note may stand in `error` (an option given that the others make void).
struct CommandLineOutcome {
  std::optional<CommandLine> options;
  int exitStatus = 0;
  std::string out;    // for standard output
  std::string error;  // for standard error
};

CommandLineOutcome ParseCommandLine(int argc, const char* const* argv);
