// A replay script laid out pass by pass, for playing it in a real window: the size the drawing
// area starts with, the pass whose event pump each event reaches, and how many passes run.
#pragma once

#include <cstdint>
#include <vector>

#include "replay_script.h"

// The drawing area's size when a script gives none before start, as in quorvel-replay.
inline constexpr std::int32_t DefaultScriptWidth = 1280;
inline constexpr std::int32_t DefaultScriptHeight = 1024;

struct ScheduledEvent {
  std::int64_t pass = 0;    // the pass whose event pump delivers it; 0 is start-up's
  ReplayCommand command{};  // Size (a resize), KeyDown, KeyUp, Mouse or Close
};

struct DemoSchedule {
  bool started = false;                          // the script starts the game
  std::int32_t startWidth = DefaultScriptWidth;  // the drawing area's size at start
  std::int32_t startHeight = DefaultScriptHeight;
  std::int64_t passes = 0;             // passes the script runs in all
  std::vector<ScheduledEvent> events;  // in the script's order
};

// Lays a script out as quorvel-replay runs it: events queued before start reach start-up's
// pump, events queued before a `frames` reach the pump of that command's first pass, and
// events after the last `frames` reach none. `clock` and `shot` play no part in a real window.
// Throws ScriptError where quorvel-replay would stop: a second start, frames before start.
DemoSchedule ScheduleScript(const std::vector<ReplayCommand>& commands);
