// The pad's mapping, pure: readings in, keys and pointer positions out.
#include "pad.h"

#include <algorithm>
#include <cmath>

namespace pad {

float Axis(float value) {
  return std::isnan(value) ? 0.0F : std::clamp(value, -1.0F, 1.0F);
}

namespace {

std::int16_t DpadKey(const PadReading& reading) {
  if (reading.up != reading.down) {
    return reading.up ? Forward : Backward;
  }
  if (reading.left != reading.right) {
    return reading.left ? Leftward : Rightward;
  }
  return 0;
}

std::int16_t StickKey(float x, float y, std::int16_t heldKey) {
  const float zone = heldKey != 0 ? LeaveZone : EnterZone;
  if (std::hypot(x, y) < zone) {
    return 0;
  }
  return DominantKey(x, y);
}

}  // namespace

std::int16_t DominantKey(float x, float y) {
  if (std::abs(y) >= std::abs(x)) {
    return y < 0 ? Forward : Backward;
  }
  return x < 0 ? Leftward : Rightward;
}

std::int16_t DirectionKey(const PadReading& reading, std::int16_t heldKey) {
  const std::int16_t dpad = DpadKey(reading);
  return dpad != 0 ? dpad : StickKey(Axis(reading.leftX), Axis(reading.leftY), heldKey);
}

float TurnedX(float x, float rightX, float seconds, float width) {
  const float deflection = Axis(rightX);
  const float past = std::abs(deflection) - TurnZone;
  if (past <= 0 || !(seconds > 0) || !(width > 0)) {
    return x;
  }
  const float speed = std::copysign(TurnRate * past / (1 - TurnZone), deflection);
  return std::clamp(x + speed * seconds, 0.0F, width - 1);
}

}  // namespace pad
