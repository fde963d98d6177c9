// The game's handlers, run for an event with nothing around them: what Dispatch does for
// every event it lets through, and what a demo does with its own.
#pragma once

#include "event.h"

// Runs the handler of one event. A Close whose handler returns still ends the process.
void RunHandler(const Event& event);

// Whether the event ends the program: the close request, or Escape pressed.
bool EndsProgram(const Event& event);
