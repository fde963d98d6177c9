// The game's entry point: reads the command line, sets up a frame-rate cap, a recording or a
// timed demo, and starts the backend, which raises Form_Load.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend.h"
#include "command_line.h"
#include "demo_schedule.h"
#include "display_scale.h"
#include "exit_status.h"
#include "frame_limit.h"
#include "program_arguments.h"
#include "session.h"
#include "standard_output.h"
#include "trace.h"

namespace {

void SetUpSession(const CommandLine& options) {
  if (!options.timedemo.empty()) {
    session::PlayDemo(ScheduleScript(ParseScriptFile(options.timedemo)), options.timedemo,
                      {.csv = options.csv, .plot = options.plot});
  }
  LimitFrameRate(options.maxFps);
  PaceByDisplay(options.vsync);
  display_scale::Ask(options.scale);
  if (!options.record.empty()) {
    session::Record(options.record);
  }
  if (!options.trace.empty()) {
    TraceSessionToFile(options.trace);
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseParentConsole();
  WriteStandardOutputAsBytes();
  ReportClosedPipes();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> words;
  words.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    words.push_back(argument.c_str());
  }
  const CommandLineOutcome outcome = ParseCommandLine(static_cast<int>(words.size()), words.data());
  std::cout << outcome.out;
  std::cerr << outcome.error;
  if (!outcome.options) {
    return outcome.exitStatus;
  }
  try {
    SetUpSession(*outcome.options);
  } catch (const ScriptError& error) {
    std::cerr << "quorvel: " << outcome.options->timedemo << ": " << error.what() << '\n';
    return ExitUsage;
  } catch (const std::exception& error) {
    // A file named on the command line that cannot be read or written.
    std::cerr << "quorvel: " << error.what() << '\n';
    return ExitUsage;
  }
  return RunProgram();
}
