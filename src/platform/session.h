// A session recorded as a replay script, or a replay script played as a timed demo, on
// whichever backend runs the game. The entry point sets one up before it starts the backend;
// the shared event dispatch, event pump and Refresh do the rest. Nothing here knows the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "demo_schedule.h"

namespace session {

// Writes the session to `path` as a replay script as it is played. Throws std::runtime_error
// naming the file when it cannot be written.
void Record(const std::string& path);

// Plays `schedule` instead of the person at the screen, whose Escape or close request still
// ends it, and prints a summary of the pass times when it ends. `name` names the run in the
// summary; `csvPath`, when not empty, receives one line per pass. Throws std::runtime_error
// naming a file that cannot be written.
void PlayDemo(DemoSchedule schedule, const std::string& name, const std::string& csvPath);

// Called with the pass's number (from 1) in every pass of the main loop, once its frame is
// composed and before it is shown: the player has moved, and no handler has run since.
using PassObserver = void (*)(std::int64_t pass);
void ObservePasses(PassObserver observer);

// The client area's size that the demo being played gives, if one is played: frmMain reports
// it instead of the window's.
std::optional<std::pair<std::int32_t, std::int32_t>> ScriptedClientSize();

}  // namespace session
