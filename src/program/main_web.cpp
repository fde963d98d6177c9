// The web page's entry point: reads the page's address (web_address.h) where the desktop
// game reads its command line, sets up a timed demo, a recording or a trace, and starts the
// browser backend, which raises start-up and then runs the main loop a pass at a time.
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

#include "backend.h"
#include "demo_schedule.h"
#include "exit_status.h"
#include "frmMain.h"
#include "replay_script.h"
#include "session.h"
#include "trace.h"
#include "web_address.h"
#include "web_page.h"
#include "web_program.h"

namespace {

// The files the page offers when the game ends, in the module's own file system.
constexpr const char* SessionFile = "/quorvel-session.txt";
constexpr const char* TraceFile = "/quorvel-trace.txt";
constexpr const char* PlotFile = "/quorvel-frame-times.svg";

// A timed demo's plot of its pass times, offered with its summary.
DemoFiles PlotOffered() {
  OfferWhenEnded(PlotFile, "quorvel-frame-times.svg");
  return {.plot = PlotFile};
}

void SetUpSession(const PageRequest& request) {
  if (!request.timedemo.empty()) {
    const std::string file = *ShippedDemoFile(request.timedemo);
    session::PlayDemo(ScheduleScript(ParseScriptFile(file)), request.timedemo, PlotOffered());
    RunUnpaced();
  }
  if (!request.demoFile.empty()) {
    std::istringstream text(PickedDemoText());
    try {
      session::PlayDemo(ScheduleScript(ParseScript(text)), request.demoFile, PlotOffered());
    } catch (const ScriptError& error) {
      throw std::runtime_error("The demo file \"" + request.demoFile + "\": " + error.what());
    }
    RunUnpaced();
  }
  if (request.record) {
    session::Record(SessionFile);
    OfferWhenEnded(SessionFile, "quorvel-session.txt");
  }
  if (request.trace) {
    TraceSessionToFile(TraceFile);
    OfferWhenEnded(TraceFile, "quorvel-trace.txt");
  }
}

}  // namespace

int main() {
  try {
    SetUpSession(ReadPageRequest());
  } catch (const std::exception& error) {
    quorvel_show_refused(error.what());
    return ExitUsage;
  }
  // The browser runs the main loop a pass at a time, through the game's own split of Form_Load.
  SetGameSteps(StartUp, MainLoopPass);
  return RunProgram();
}
