// The session's hooks into Dispatch, DoEvents and Refresh: the count of passes, and the
// session recorded or the demo played around them.
#include "session.h"

#include <memory>
#include <utility>

#include "demo_player.h"
#include "dispatch.h"
#include "handlers.h"
#include "platform.h"
#include "session_recorder.h"
#include "window.h"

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

void ShowScriptedSize(const DemoPlayer& demo) {
  SetScriptedClientSize(PixelSize{.width = demo.ClientWidth(), .height = demo.ClientHeight()});
}

// An event from the window: while a demo plays, the window's own resizes leave the script's
// size as it is, and the person's keys and pointer stay out of the run, apart from what ends
// it. While a session is recorded, the event is written down before its handler runs.
bool Admit(const Event& event) {
  Session& state = State();
  if (state.demo) {
    if (EndsProgram(event)) {
      state.demo->Finish("interrupted in pass " + std::to_string(state.pass));
    } else if (event.kind != Event::Kind::Resize) {
      return false;
    }
  }
  if (state.recorder) {
    state.recorder->OnEvent(event, state.pass);
  }
  return true;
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
    if (event->kind == Event::Kind::Resize) {
      ShowScriptedSize(*state.demo);
    }
    if (EndsProgram(*event)) {
      state.demo->Finish("ended by the script in pass " + std::to_string(state.pass));
    }
    RunHandler(*event);
  }
}

void CountPass() {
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
}

// The process ends at once in the pass under way: the recording says so, the demo sums up.
void EndSuddenly() {
  Session& state = State();
  if (state.recorder) {
    state.recorder->OnSuddenEnd(state.pass);
  }
  if (state.demo) {
    state.demo->Finish("interrupted in pass " + std::to_string(state.pass));
  }
}

void SetHooks() {
  SetSessionHooks(SessionHooks{.admit = Admit,
                               .beforePump = DeliverScriptedEvents,
                               .onPass = CountPass,
                               .onEnd = EndSuddenly});
}

}  // namespace

namespace session {

void Record(const std::string& path) {
  State().recorder = std::make_unique<SessionRecorder>(path);
  SetHooks();
}

void PlayDemo(DemoSchedule schedule, const std::string& name, const DemoFiles& files) {
  State().demo = std::make_unique<DemoPlayer>(std::move(schedule), name, files);
  ShowScriptedSize(*State().demo);
  SetHooks();
}

void ObservePasses(PassObserver observer) {
  State().observer = observer;
  SetHooks();
}

}  // namespace session

void ResetSession() {
  State() = Session{};
  SetSessionHooks({});
  SetScriptedClientSize(std::nullopt);
}
