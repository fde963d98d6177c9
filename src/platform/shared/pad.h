// A game pad in the terms of the events the game already takes: the left stick or the d-pad
// holds one of the movement keys, the right stick moves the pointer across as the mouse would,
// and Back is Escape. Every backend reads its pad into a PadReading and leaves the rest here.
#pragma once

#include <cstdint>

#include "keys.h"

struct PadReading {
  float leftX = 0;   // left stick, -1 (left) to 1 (right)
  float leftY = 0;   // left stick, -1 (up) to 1 (down)
  float rightX = 0;  // right stick's horizontal axis, -1 (left) to 1 (right)
  bool up = false;   // the d-pad's four directions
  bool down = false;
  bool left = false;
  bool right = false;
  bool back = false;  // Back, Select or View
};

namespace pad {

// The movement keys the pad holds, as the keyboard's E, D, S and F.
inline constexpr std::int16_t Forward = 'E';
inline constexpr std::int16_t Backward = 'D';
inline constexpr std::int16_t Leftward = 'S';
inline constexpr std::int16_t Rightward = 'F';
inline constexpr std::int16_t Quit = keys::Escape;

// The left stick enters a direction past EnterZone of its travel and leaves it only below
// LeaveZone, so a stick resting on the edge does not chatter.
inline constexpr float EnterZone = 0.5F;
inline constexpr float LeaveZone = 0.4F;
// The right stick turns past TurnZone, up to TurnRate pixels a second at full deflection.
inline constexpr float TurnZone = 0.2F;
inline constexpr float TurnRate = 180.0F;

// An axis as the mapping takes it: within -1 to 1, and 0 for what is not a number.
float Axis(float value);

// The movement key of an offset from a stick's centre (y down): its stronger axis, the
// vertical one at exactly 45 degrees. The touch stick shares it.
std::int16_t DominantKey(float x, float y);

// The movement key the reading holds, or 0: the d-pad before the stick, the stick's dominant
// axis, the vertical one at exactly 45 degrees. `heldKey` is the key held now, for the zone.
std::int16_t DirectionKey(const PadReading& reading, std::int16_t heldKey);

// Where the pointer goes from `x` after `seconds` with the right stick at `rightX`, kept
// within a drawing area `width` pixels wide.
float TurnedX(float x, float rightX, float seconds, float width);

}  // namespace pad
