// Touches on the drawing area delivered as the events the game already takes, as the pad's
// readings are (pad_events.h), so that a session played by touch records and replays as keys
// and pointer moves. The backend hands over each touch's start, moves and end as they come.
#pragma once

#include <cstdint>
#include <optional>

// One touch as the backend reports it.
struct TouchPoint {
  std::int32_t id = 0;  // the touch's identifier, the same from its start to its end
  float x = 0;          // over the drawing area, in points (CSS pixels) from the left
  float y = 0;          // and from the top
  float density = 1;    // screen pixels per point
};

// A touch landed. On the left half of the drawing area it is the stick, centred where it
// landed; on the right half it steers. It keeps that role wherever it moves. A touch whose
// half already has one is ignored, and so a third.
void DeliverTouchStart(const TouchPoint& touch);

// A touch moved. The stick holds the movement key of the thumb's offset (touch.h), the old key
// up and then the new one down; steering moves the pointer across by the finger's travel in
// game pixels, taken as the mouse's positions are, from the last pointer position or the
// centre.
void DeliverTouchMove(const TouchPoint& touch);

// A touch lifted or cancelled: whatever it held is let go.
void DeliverTouchEnd(std::int32_t id);

// Every touch is let go and forgotten: the window lost the keyboard, or was hidden.
void ReleaseTouches();

// Escape pressed and let go, from a quit button where there is no keyboard.
void DeliverTouchQuit();

// The stick while a thumb holds it, in points, for the backend to draw over the game.
struct TouchStick {
  float centreX = 0;  // where the thumb landed
  float centreY = 0;
  float thumbX = 0;  // where it is now
  float thumbY = 0;
  bool operator==(const TouchStick&) const = default;
};
std::optional<TouchStick> HeldStick();
