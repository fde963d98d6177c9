// The window's shared half, which every backend calls the same way: no key stays held once
// the window has lost the keyboard, and Resize runs only for a new size.
//   - each key goes through DeliverKey, and ReleaseHeldKeys when the window loses the keyboard;
//   - each pointer move through DeliverPointer, in screen pixels, or DeliverMouseMove, in
//     game pixels, which remembers where the pointer is;
//   - each client size through DeliverShownSize (once, from Show) or DeliverClientSize, in
//     screen pixels: the shared code turns them into game pixels at the scale set by
//     SetDisplayScale;
//   - every other event straight through Dispatch (dispatch.h).
#pragma once

#include <cstdint>
#include <optional>

#include "event.h"

// Where a held key comes from. Each source holds its keys apart: a key held on the keyboard
// and the pad (or touch) is up only once both have let it go.
enum class KeySource : std::uint8_t { Keyboard, Pad, Touch };

// Runs a KeyDown or KeyUp, remembering which keys the source holds down. A held key's
// repeats come as further KeyDowns. A KeyUp runs only when no other source holds the key.
void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift,
                KeySource source = KeySource::Keyboard);

// Whether the source holds the key down.
bool IsKeyHeld(std::int16_t keyCode, KeySource source);

// The window lost the keyboard: a KeyUp, without modifiers, for every key still down, on
// whichever source holds it.
void ReleaseHeldKeys();

// Each game pixel is shown as a scale x scale block of screen pixels (at least 1; 1 until
// set). A backend sets it before it delivers sizes, and again when the display changes.
void SetDisplayScale(std::int32_t scale);
std::int32_t DisplayScale();

// The scale the last frame was shown at, where a backend shows a frame too large for its
// window whole at a smaller one than the display scale (the page does); else DisplayScale.
void SetShownScale(std::int32_t scale);
std::int32_t ShownScale();

// Runs a MouseMove, remembering its position in drawing-area pixels.
void DeliverMouseMove(const Event& move);

// The position of the last MouseMove delivered, if one has come.
struct PointerPosition {
  float x = 0;  // drawing-area pixels from the left
  float y = 0;  // drawing-area pixels from the top
};
std::optional<PointerPosition> LastPointer();

// The last pointer position, or the drawing area's centre before the first: where a pad's or
// a touch's move of the pointer starts from.
PointerPosition PointerOrCentre();

// Takes the client area's size in screen pixels as the window is shown and runs Resize,
// whatever the size. The game's is that size divided by the scale, rounded down.
void DeliverShownSize(std::int32_t screenWidth, std::int32_t screenHeight);

// Takes the client area's size in screen pixels after the window system reported a change
// (or the scale changed) and runs Resize only when the game's size differs from before.
void DeliverClientSize(std::int32_t screenWidth, std::int32_t screenHeight);

// Sets the client area's size in game pixels without an event (a window not yet shown, or a
// driven one).
void SetClientSize(std::int32_t width, std::int32_t height);

// The game pixel a position in screen pixels falls in: divided by the scale, rounded down.
std::int32_t InGamePixels(std::int32_t screen);

// Runs a MouseMove (DeliverMouseMove) for the pointer at a position in screen pixels, taken
// to the game pixel it falls in (InGamePixels).
void DeliverPointer(std::int32_t screenX, std::int32_t screenY, std::int16_t shift,
                    std::int16_t button);

// A size that frmMain reports instead of the window's while it is set: a demo played in a
// real window gives its own sizes, whatever the screen. nullopt gives the window's back.
struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
void SetScriptedClientSize(std::optional<PixelSize> size);

// Back to a window never shown: client area 0 x 0, no key held, no pointer, no scripted size,
// scale 1.
void ResetWindowEvents();

// The drawing area's persistent image: a surface whose store the backend presents.
// Made on first use, the same handle for the life of the process.
std::int32_t DrawingAreaSurface();
