// Where events meet the game's handlers, and where a session takes part in the main loop.
//
// Dispatch, DoEvents (platform.h) and picMain.Refresh (platform.h) are shared by every
// backend. A session (src/session/) hooks into all three through SessionHooks; with no hooks
// set, events go straight to their handlers and Refresh only presents.
#pragma once

#include "event.h"

// Runs the handler of one event. The backend has already brought its own state up to date
// (a Resize's client size, say). A Close whose handler returns still ends the process.
void Dispatch(const Event& event);

// The session's part in the event path, each hook optional.
struct SessionHooks {
  // Before an event from the window reaches its handler: false keeps it from the handler.
  bool (*admit)(const Event& event) = nullptr;
  // At the start of DoEvents, before the backend's own events.
  void (*beforePump)() = nullptr;
  // In Refresh, before the frame goes on screen: one more pass of the main loop.
  void (*onPass)() = nullptr;
  // The process ends at once, in the pass under way, without a close (end_at_once.h).
  void (*onEnd)() = nullptr;
};

// Sets the hooks; SessionHooks{} takes them all away.
void SetSessionHooks(const SessionHooks& hooks);

// Runs the hook of a pass (picMain.Refresh calls it before presenting).
void RunPassHook();

// Runs the hook of a sudden end (FinishRun calls it).
void RunEndHook();
