// The handlers of the events, run without anything else: what Dispatch does for every
// event it lets through, and what a demo does with its own.
#pragma once

#include "backend.h"

// Runs the handler of one event. A Close whose handler returns still ends the process.
void RunHandler(const Event& event);

// Whether the event ends the program: the close request, or Escape pressed.
bool EndsProgram(const Event& event);
