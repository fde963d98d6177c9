// The shared Dispatch, DoEvents and pass hook: the game's handlers, with a session's hooks
// around them when one is set. A paced pass waits in DoEvents, before the events are read
// (frame_limit.h).
#include "dispatch.h"

#include "backend.h"
#include "end_at_once.h"
#include "frame_limit.h"
#include "handlers.h"
#include "platform.h"

namespace {

SessionHooks sessionHooks;

}  // namespace

void SetSessionHooks(const SessionHooks& hooks) {
  sessionHooks = hooks;
}

void Dispatch(const Event& event) {
  if (sessionHooks.admit != nullptr && !sessionHooks.admit(event)) {
    return;
  }
  RunHandler(event);
}

void DoEvents() {
  WaitForFrameSlot();
  AnswerEndRequest();
  if (sessionHooks.beforePump != nullptr) {
    sessionHooks.beforePump();
  }
  PumpEvents();
}

void RunPassHook() {
  if (sessionHooks.onPass != nullptr) {
    sessionHooks.onPass();
  }
}

void RunEndHook() {
  if (sessionHooks.onEnd != nullptr) {
    sessionHooks.onEnd();
  }
}
