// The game in a web page. The browser must have control back every frame, so the main loop
// does not run inside Form_Load here: start-up runs once, and then the browser calls one pass
// of the main loop per animation frame (as fast as it can for a timed demo), after delivering
// the events that came since the last. Handlers still run only inside Show and DoEvents, which
// deliver the events the page's callbacks queued.
// End and a fatal report unwind to here, where the loop stops and the page says why.
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "backend_name.h"
#include "output_file.h"
#include "platform.h"
#include "session.h"
#include "web_events.h"
#include "web_page.h"
#include "web_program.h"

namespace {

// Thrown by End: the program has ended.
struct Ended {};
// Thrown once a fatal report is on the page.
struct Failed {};

// The page's wishes, from its address.
struct Run {
  void (*startUp)() = nullptr;
  void (*mainLoopPass)() = nullptr;
  bool unpaced = false;
  std::vector<std::pair<std::string, std::string>> offers;  // path, name
};

Run run;

// Offers a file the game wrote, whole, or says on the page why it cannot.
void OfferFile(const std::string& path, const std::string& name) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) {
    const std::string why = "cannot read back " + name + ": " + std::strerror(errno);
    quorvel_show_file_failure(why.c_str());
    return;
  }
  quorvel_offer_file(name.c_str(), text.c_str());
}

void Stop() {
  emscripten_cancel_main_loop();
  StopListening();
}

// The loop stops, every file the game wrote is complete and offered, and the page says so.
void Finish() {
  Stop();
  ResetSession();  // closes the recording
  // A file whose writing failed would be offered cut short: the page says why instead.
  if (CloseOutputFiles() != 0) {
    quorvel_show_file_failure(FirstWriteFailure());
  } else {
    for (const auto& [path, name] : run.offers) {
      OfferFile(path, name);
    }
  }
  quorvel_show_ended();
}

// The browser calls this as it asks for the next frame: the events since the last pass are
// read first, so the frame drawn now shows them, rather than the one after it.
void RunPass() {
  try {
    DoEvents();
    run.mainLoopPass();
  } catch (const Ended&) {
    Finish();
  } catch (const Failed&) {
    Stop();
  }
}

}  // namespace

void SetGameSteps(void (*startUp)(), void (*mainLoopPass)()) {
  run.startUp = startUp;
  run.mainLoopPass = mainLoopPass;
}

void RunUnpaced() {
  run.unpaced = true;
}

void OfferWhenEnded(const std::string& path, const std::string& name) {
  run.offers.emplace_back(path, name);
}

int RunProgram() {
  try {
    if (run.startUp == nullptr || run.mainLoopPass == nullptr) {
      ReportFatalError("The page's program gave the backend no game to run.");
    }
    NameBackend("web");
    ListenToThePage();
    run.startUp();
  } catch (const Ended&) {
    Finish();
    return EXIT_SUCCESS;
  } catch (const Failed&) {
    Stop();
    return EXIT_FAILURE;
  }
  emscripten_set_main_loop(RunPass, 0, EM_FALSE);
  if (run.unpaced) {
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
