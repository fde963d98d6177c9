// What the web page's entry point (src/program/main_web.cpp) tells the backend before it
// starts the game with RunProgram.
#pragma once

#include <string>

// The two halves of Form_Load, which the program hands over: start-up, run once, and one pass
// of the main loop, run once an animation frame. The browser cannot run a loop that never
// returns, so this backend runs the loop itself.
void SetGameSteps(void (*startUp)(), void (*mainLoopPass)());

// Passes follow one another as fast as the browser allows, not once an animation frame: a
// timed demo.
void RunUnpaced();

// When the game ends, the page offers the file at `path` for download as `name` (a session
// recorded, a trace written). C streams are flushed first.
void OfferWhenEnded(const std::string& path, const std::string& name);
