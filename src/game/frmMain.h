// The window's event handlers, and the two halves of Form_Load for drivers that step the
// main loop themselves (the replay tool and the tests).
#pragma once

#include "form_events.h"

// Start-up: start values, the window shown, surfaces made, backdrop painted; the main
// loop's counters set to start.
void StartUp();

// One pass of the main loop: a frame, the frame delay, an event pump and the frame count.
void MainLoopPass();
