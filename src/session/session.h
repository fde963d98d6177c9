// A session recorded as a replay script, or a replay script played as a timed demo, on
// whichever backend runs the game. The entry point sets one up before it starts the backend;
// the session then takes part in Dispatch, DoEvents and Refresh through the hooks of
// dispatch.h, which it sets. Nothing here knows the game.
#pragma once

#include <cstdint>
#include <string>

#include "demo_player.h"
#include "demo_schedule.h"

namespace session {

// Writes the session to `path` as a replay script as it is played. Throws std::runtime_error
// naming the file when it cannot be written.
void Record(const std::string& path);

// Plays `schedule` instead of the person at the screen, whose Escape or close request still
// ends it, and prints a summary of the pass times when it ends. `name` names the run in the
// summary; `files` asks for a file of the pass times and a plot of them. Throws
// std::runtime_error naming a file that cannot be written.
void PlayDemo(DemoSchedule schedule, const std::string& name, const DemoFiles& files);

// Called with the pass's number (from 1) in every pass of the main loop, once its frame is
// composed and before it is shown: the player has moved, and no handler has run since.
using PassObserver = void (*)(std::int64_t pass);
void ObservePasses(PassObserver observer);

}  // namespace session

// Back to a process that has shown nothing: no pass counted, no session recorded or played,
// no hooks set.
void ResetSession();
