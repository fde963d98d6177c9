// The touch stick's mapping, pure: offsets in, movement keys out.
#include "touch.h"

#include <cmath>

#include "pad.h"

namespace touch {

std::int16_t DirectionKey(float x, float y, std::int16_t heldKey) {
  const float radius = heldKey != 0 ? LeaveRadius : StickRadius;
  if (!(std::hypot(x, y) >= radius)) {
    return 0;
  }
  return pad::DominantKey(x, y);
}

}  // namespace touch
