// The window's shared half, which every backend calls the same way: no key stays held once
// the window has lost the keyboard, and Resize runs only for a new size.
//   - each key goes through DeliverKey, and ReleaseHeldKeys when the window loses the keyboard;
//   - each client size through DeliverShownSize (once, from Show) or DeliverClientSize;
//   - every other event straight through Dispatch (dispatch.h).
#pragma once

#include <cstdint>
#include <optional>

#include "event.h"

// Runs a KeyDown or KeyUp, remembering which keys are down. A held key's repeats come as
// further KeyDowns.
void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift);

// The window lost the keyboard: a KeyUp, without modifiers, for every key still down.
void ReleaseHeldKeys();

// Takes the client area's size as the window is shown and runs Resize, whatever the size.
void DeliverShownSize(std::int32_t width, std::int32_t height);

// Takes the client area's size after the window system reported a change and runs Resize
// only when it differs from the size taken before.
void DeliverClientSize(std::int32_t width, std::int32_t height);

// Sets the client area's size without an event (a window not yet shown, or a driven one).
void SetClientSize(std::int32_t width, std::int32_t height);

// A size that frmMain reports instead of the window's while it is set: a demo played in a
// real window gives its own sizes, whatever the screen. nullopt gives the window's back.
struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
void SetScriptedClientSize(std::optional<PixelSize> size);

// Back to a window never shown: client area 0 x 0, no key held, no scripted size.
void ResetWindowEvents();

// The drawing area's persistent image: a surface whose store the backend presents.
// Made on first use, the same handle for the life of the process.
std::int32_t DrawingAreaSurface();
