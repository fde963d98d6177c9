// The pad's keys and turn, delivered through the window's shared half like the keyboard's
// and the mouse's.
#include "pad_events.h"

#include <algorithm>
#include <cstdint>

#include "platform.h"
#include "window.h"

namespace {

// Longer gaps between readings (a window dragged, a debugger) turn as far as this.
constexpr std::int32_t LongestStepMilliseconds = 100;

struct PadEvents {
  std::int16_t directionKey = 0;  // the movement key the pad holds, or 0
  std::int32_t lastTick = 0;      // GetTickCount at the last reading
  bool read = false;              // a reading has come since the pad was taken
};

PadEvents padEvents;

void Press(std::int16_t keyCode) {
  DeliverKey(Event::Kind::KeyDown, keyCode, 0, KeySource::Pad);
}

void Release(std::int16_t keyCode) {
  if (IsKeyHeld(keyCode, KeySource::Pad)) {
    DeliverKey(Event::Kind::KeyUp, keyCode, 0, KeySource::Pad);
  }
}

// A key let go by focus loss counts as not held, so a stick still pushed presses it again.
void DeliverDirection(const PadReading& reading) {
  const std::int16_t held =
      IsKeyHeld(padEvents.directionKey, KeySource::Pad) ? padEvents.directionKey : 0;
  const std::int16_t wanted = pad::DirectionKey(reading, held);
  padEvents.directionKey = wanted;
  if (wanted == held) {
    return;
  }
  if (held != 0) {
    Release(held);
  }
  if (wanted != 0) {
    Press(wanted);
  }
}

void DeliverBack(bool back) {
  if (back && !IsKeyHeld(pad::Quit, KeySource::Pad)) {
    Press(pad::Quit);
  } else if (!back) {
    Release(pad::Quit);
  }
}

float SecondsSinceLastReading() {
  const std::int32_t now = GetTickCount();
  const std::int32_t elapsed = padEvents.read ? now - padEvents.lastTick : 0;
  padEvents.lastTick = now;
  padEvents.read = true;
  return static_cast<float>(std::clamp(elapsed, 0, LongestStepMilliseconds)) / 1000.0F;
}

void DeliverTurn(float rightX, float seconds) {
  const PointerPosition from = PointerOrCentre();
  const float x = pad::TurnedX(from.x, rightX, seconds, picMain.ScaleWidth());
  if (x != from.x) {
    DeliverMouseMove(Event{.kind = Event::Kind::MouseMove, .x = x, .y = from.y});
  }
}

}  // namespace

void DeliverPadReading(const PadReading& reading) {
  DeliverDirection(reading);
  DeliverBack(reading.back);
  DeliverTurn(reading.rightX, SecondsSinceLastReading());
}

void ReleasePad() {
  if (padEvents.directionKey != 0) {
    Release(padEvents.directionKey);
  }
  Release(pad::Quit);
  padEvents = PadEvents{};
}
