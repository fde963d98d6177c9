// The game in a web page. The browser must have control back every frame, so the main loop
// does not run inside Form_Load here: start-up runs once, and then the browser calls one pass
// of the main loop per animation frame (as fast as it can for a timed demo). Handlers still
// run only inside Show and DoEvents, which deliver the events the page's callbacks queued.
// End and a fatal report unwind to here, where the loop stops and the page says why.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "backend.h"
#include "demo_schedule.h"
#include "files.h"
#include "frmMain.h"
#include "platform.h"
#include "replay_script.h"
#include "session.h"
#include "trace.h"
#include "web_address.h"
#include "web_events.h"
#include "web_page.h"

namespace {

// Thrown by End: the program has ended.
struct Ended {};
// Thrown once a fatal report is on the page.
struct Failed {};

// Files the page may offer when the game ends, in the module's own file system.
constexpr const char* SessionFile = "/quorvel-session.txt";
constexpr const char* TraceFile = "/quorvel-trace.txt";

struct Run {
  PageRequest request;
  FileHandle trace;
};

Run run;

void SetUpSession() {
  run.request = ReadPageRequest();
  if (!run.request.timedemo.empty()) {
    const std::string file = *ShippedDemoFile(run.request.timedemo);
    session::PlayDemo(ScheduleScript(ParseScriptFile(file)), run.request.timedemo, {});
  }
  if (run.request.record) {
    session::Record(SessionFile);
  }
  if (run.request.trace) {
    run.trace.reset(std::fopen(TraceFile, "wb"));
    if (!run.trace) {
      throw std::runtime_error(std::string("Cannot write the trace \"") + TraceFile + "\".");
    }
    TraceSession(run.trace.get());
  }
}

void OfferFile(const char* path, const char* name) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  quorvel_offer_file(name, text.str().c_str());
}

// The loop stops, every file the game wrote is complete and offered, and the page says so.
void Finish() {
  emscripten_cancel_main_loop();
  StopListening();
  ResetSession();  // closes the recording
  run.trace.reset();
  if (run.request.record) {
    OfferFile(SessionFile, "quorvel-session.txt");
  }
  if (run.request.trace) {
    OfferFile(TraceFile, "quorvel-trace.txt");
  }
  quorvel_show_ended();
}

void Stop() {
  emscripten_cancel_main_loop();
  StopListening();
}

void RunPass() {
  try {
    MainLoopPass();
  } catch (const Ended&) {
    Finish();
  } catch (const Failed&) {
    Stop();
  }
}

}  // namespace

int RunProgram() {
  try {
    SetUpSession();
    ListenToThePage();
    StartUp();
  } catch (const Ended&) {
    Finish();
    return EXIT_SUCCESS;
  } catch (const Failed&) {
    Stop();
    return EXIT_FAILURE;
  } catch (const std::exception& error) {
    Stop();
    quorvel_show_fatal(error.what());
    return EXIT_FAILURE;
  }
  emscripten_set_main_loop(RunPass, 0, EM_FALSE);
  if (!run.request.timedemo.empty()) {
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  }
  return EXIT_SUCCESS;
}

void End() {
  throw Ended{};
}

// The page puts the message in the console too.
void ReportFatalError(const std::string& message) {
  quorvel_show_fatal(message.c_str());
  throw Failed{};
}

std::int32_t GetTickCount() {
  const auto milliseconds = static_cast<std::uint64_t>(emscripten_get_now());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(milliseconds));
}
