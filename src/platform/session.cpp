// The shared half of Refresh, DoEvents and Dispatch: the count of passes, and the session
// recorded or the demo played around them.
#include "session.h"

#include <memory>
#include <utility>

#include "backend.h"
#include "demo_player.h"
#include "events.h"
#include "platform.h"
#include "session_recorder.h"

namespace {

struct Session {
  std::int64_t pass = 0;  // passes begun; 0 during start-up
  session::PassObserver observer = nullptr;
  std::unique_ptr<SessionRecorder> recorder;
  std::unique_ptr<DemoPlayer> demo;
};

Session& State() {
  static Session state;
  return state;
}

// The script's events for this pass, each through its handler. A resize's handler pumps
// events itself and so delivers the rest of the pass's events from within.
void DeliverScriptedEvents() {
  Session& state = State();
  while (state.demo) {
    const std::optional<Event> event = state.demo->NextEvent(state.pass);
    if (!event) {
      return;
    }
    if (EndsProgram(*event)) {
      state.demo->Finish("ended by the script in pass " + std::to_string(state.pass));
    }
    RunHandler(*event);
  }
}

}  // namespace

namespace session {

void Record(const std::string& path) {
  State().recorder = std::make_unique<SessionRecorder>(path);
}

void PlayDemo(DemoSchedule schedule, const std::string& name, const std::string& csvPath) {
  State().demo = std::make_unique<DemoPlayer>(std::move(schedule), name, csvPath);
}

void ObservePasses(PassObserver observer) {
  State().observer = observer;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ScriptedClientSize() {
  const Session& state = State();
  if (!state.demo) {
    return std::nullopt;
  }
  return std::pair{state.demo->ClientWidth(), state.demo->ClientHeight()};
}

}  // namespace session

void ResetSession() {
  State() = Session{};
}

void Dispatch(const Event& event) {
  Session& state = State();
  if (state.demo) {
    // The window's own resizes leave the script's size as it is; the person's keys and
    // pointer stay out of the run, apart from what ends it.
    if (event.kind != Event::Kind::Resize && !EndsProgram(event)) {
      return;
    }
    if (EndsProgram(event)) {
      state.demo->Finish("interrupted in pass " + std::to_string(state.pass));
    }
  }
  if (state.recorder) {
    state.recorder->OnEvent(event, state.pass);
  }
  RunHandler(event);
}

void DoEvents() {
  DeliverScriptedEvents();
  PumpEvents();
}

void PictureBox::Refresh() const {
  Session& state = State();
  ++state.pass;
  if (state.observer != nullptr) {
    state.observer(state.pass);
  }
  if (state.recorder) {
    state.recorder->OnPass(state.pass);
  }
  if (state.demo && state.demo->OnPass(state.pass)) {
    state.demo->Finish({});
    End();
  }
  PresentDrawingArea();
}
