// Two thumbs on the drawing area as a pad's two sticks: the left half is a floating stick,
// centred where the thumb lands, that holds one of the movement keys; the right half steers,
// dragging the pointer across as the mouse would. This is the stick's mapping, pure.
#pragma once

#include <cstdint>

namespace touch {

// The stick enters a direction once the thumb is StickRadius points (CSS pixels, which on a
// phone are 1/160 inch) from where it landed, about 5 mm: far beyond a resting thumb's
// wander, and a short roll of the thumb without lifting it. It leaves the direction only
// below LeaveRadius, so a thumb on the edge does not chatter.
inline constexpr float StickRadius = 32.0F;
inline constexpr float LeaveRadius = 0.8F * StickRadius;

// The movement key a thumb `x`, `y` points from the stick's centre (y down) holds, or 0: its
// stronger axis, the vertical one at exactly 45 degrees. `heldKey` is the key held now, for
// the radius.
std::int16_t DirectionKey(float x, float y, std::int16_t heldKey);

}  // namespace touch
