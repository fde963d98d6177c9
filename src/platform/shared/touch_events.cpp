// The touches' keys and pointer moves, delivered through the window's shared half like the
// keyboard's, the mouse's and the pad's, with touch as the keys' source.
#include "touch_events.h"

#include <algorithm>
#include <cmath>

#include "keys.h"
#include "platform.h"
#include "touch.h"
#include "window.h"

namespace {

struct Stick {
  std::int32_t id = 0;
  TouchStick shown;
  std::int16_t key = 0;  // the movement key the stick holds, or 0
};

struct Steering {
  std::int32_t id = 0;
  std::int32_t gameX = 0;  // the finger's game pixel across at its last event
};

struct TouchEvents {
  std::optional<Stick> stick;
  std::optional<Steering> steering;
};

TouchEvents touchEvents;

// The game pixel across that a mouse at the touch's position would give.
std::int32_t GameX(const TouchPoint& touch) {
  return InGamePixels(static_cast<std::int32_t>(std::floor(touch.x * touch.density)));
}

void Release(std::int16_t keyCode) {
  if (keyCode != 0 && IsKeyHeld(keyCode, KeySource::Touch)) {
    DeliverKey(Event::Kind::KeyUp, keyCode, 0, KeySource::Touch);
  }
}

// A key let go by focus loss counts as not held, so a thumb still off centre presses it again.
void MoveStick(Stick& stick, const TouchPoint& touch) {
  stick.shown.thumbX = touch.x;
  stick.shown.thumbY = touch.y;
  const std::int16_t held = IsKeyHeld(stick.key, KeySource::Touch) ? stick.key : 0;
  const std::int16_t wanted =
      touch::DirectionKey(touch.x - stick.shown.centreX, touch.y - stick.shown.centreY, held);
  stick.key = wanted;
  if (wanted == held) {
    return;
  }
  Release(held);
  if (wanted != 0) {
    DeliverKey(Event::Kind::KeyDown, wanted, 0, KeySource::Touch);
  }
}

void MoveSteering(Steering& steering, const TouchPoint& touch) {
  const std::int32_t gameX = GameX(touch);
  const auto travel = static_cast<float>(gameX - steering.gameX);
  steering.gameX = gameX;
  if (travel == 0) {
    return;
  }
  const PointerPosition from = PointerOrCentre();
  const float x = std::clamp(from.x + travel, 0.0F, std::max(picMain.ScaleWidth() - 1, 0.0F));
  if (x != from.x) {
    DeliverMouseMove(Event{.kind = Event::Kind::MouseMove, .x = x, .y = from.y});
  }
}

}  // namespace

void DeliverTouchStart(const TouchPoint& touch) {
  auto& [stick, steering] = touchEvents;
  const bool onLeft = static_cast<float>(GameX(touch)) < picMain.ScaleWidth() / 2;
  if (onLeft && !stick) {
    stick = Stick{
        .id = touch.id,
        .shown = {.centreX = touch.x, .centreY = touch.y, .thumbX = touch.x, .thumbY = touch.y}};
  } else if (!onLeft && !steering) {
    steering = Steering{.id = touch.id, .gameX = GameX(touch)};
  }
}

void DeliverTouchMove(const TouchPoint& touch) {
  auto& [stick, steering] = touchEvents;
  if (stick && stick->id == touch.id) {
    MoveStick(*stick, touch);
  } else if (steering && steering->id == touch.id) {
    MoveSteering(*steering, touch);
  }
}

void DeliverTouchEnd(std::int32_t id) {
  auto& [stick, steering] = touchEvents;
  if (stick && stick->id == id) {
    Release(stick->key);
    stick.reset();
  } else if (steering && steering->id == id) {
    steering.reset();
  }
}

void ReleaseTouches() {
  if (touchEvents.stick) {
    Release(touchEvents.stick->key);
  }
  touchEvents = TouchEvents{};
}

void DeliverTouchQuit() {
  DeliverKey(Event::Kind::KeyDown, keys::Escape, 0, KeySource::Touch);
  Release(keys::Escape);
}

std::optional<TouchStick> HeldStick() {
  const auto& stick = touchEvents.stick;
  return stick ? std::optional(stick->shown) : std::nullopt;
}
