// The window's shared half, which every backend calls the same way: no key stays held once
// the window has lost the keyboard, and Resize runs only for a new size.
//   - each key goes through DeliverKey, and ReleaseHeldKeys when the window loses the keyboard;
//   - each pointer move through DeliverMouseMove, which remembers where the pointer is;
//   - each client size through DeliverShownSize (once, from Show) or DeliverClientSize;
//   - every other event straight through Dispatch (dispatch.h).
#pragma once

#include <cstdint>
#include <optional>

#include "event.h"

// Where a held key comes from. Each source holds its keys apart: a key held on the keyboard
// and the pad is up only once both have let it go.
enum class KeySource : std::uint8_t { Keyboard, Pad };

// Runs a KeyDown or KeyUp, remembering which keys the source holds down. A held key's
// repeats come as further KeyDowns. A KeyUp runs only when no other source holds the key.
void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift,
                KeySource source = KeySource::Keyboard);

// Whether the source holds the key down.
bool IsKeyHeld(std::int16_t keyCode, KeySource source);

// The window lost the keyboard: a KeyUp, without modifiers, for every key still down, on
// whichever source holds it.
void ReleaseHeldKeys();

// Runs a MouseMove, remembering its position in drawing-area pixels.
void DeliverMouseMove(const Event& move);

// The position of the last MouseMove delivered, if one has come.
struct PointerPosition {
  float x = 0;  // drawing-area pixels from the left
  float y = 0;  // drawing-area pixels from the top
};
std::optional<PointerPosition> LastPointer();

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

// Back to a window never shown: client area 0 x 0, no key held, no pointer, no scripted size.
void ResetWindowEvents();

// The drawing area's persistent image: a surface whose store the backend presents.
// Made on first use, the same handle for the life of the process.
std::int32_t DrawingAreaSurface();
