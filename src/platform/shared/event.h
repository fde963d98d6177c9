// One window or input event, as every backend translates its own events into it.
#pragma once

#include <cstdint>

struct Event {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, MouseMove, Resize, Close };
  Kind kind = Kind::Close;   // what happened
  std::int16_t keyCode = 0;  // KeyDown, KeyUp: virtual-key code (keys.h)
  std::int16_t shift = 0;    // KeyDown, KeyUp, MouseMove: modifier bits (keys.h), or'ed
  std::int16_t button = 0;   // MouseMove: button bits (keys.h), or'ed
  float x = 0;               // MouseMove: pointer position in drawing-area pixels
  float y = 0;
};
