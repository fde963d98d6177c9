// What the web page's entry point (src/program/main_web.cpp) tells the backend before it
// starts the game with RunProgram.
#pragma once

#include <string>

// Passes follow one another as fast as the browser allows, not once an animation frame: a
// timed demo.
void RunUnpaced();

// When the game ends, the page offers the file at `path` for download as `name` (a session
// recorded, a trace written). C streams are flushed first.
void OfferWhenEnded(const std::string& path, const std::string& name);
