// The browser's events, taken by callbacks into a queue of our own and delivered only by
// PumpEvents, from inside Show and DoEvents, so the handlers run between frames.
#pragma once

// Starts taking the page's keys, pointer, size and focus.
void ListenToThePage();

// Stops taking them: the game has ended, and no key changes the screen any more.
void StopListening();
