// The pad's mapping alone: which movement key a reading holds, and how far the right stick
// moves the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pad.h"

namespace {

constexpr std::int16_t None = 0;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

PadReading Stick(float x, float y) {
  return PadReading{.leftX = x, .leftY = y};
}

struct DirectionCase {
  const char* what;
  PadReading reading;
  std::int16_t heldKey;
  std::int16_t expected;
};

TEST(Pad, ReadingsHoldOneMovementKeyAtATime) {
  const DirectionCase cases[] = {
      {"at rest", Stick(0, 0), None, None},
      {"inside the dead zone", Stick(0.49F, 0), None, None},
      {"past the dead zone, up", Stick(0, -0.5F), None, pad::Forward},
      {"down", Stick(0, 0.8F), None, pad::Backward},
      {"left", Stick(-1, 0), None, pad::Leftward},
      {"right", Stick(0.7F, 0), None, pad::Rightward},
      {"the dominant axis picks", Stick(0.6F, -0.59F), None, pad::Rightward},
      {"at exactly 45 degrees the vertical wins", Stick(0.6F, -0.6F), None, pad::Forward},
      {"a diagonal past the zone by its length", Stick(-0.36F, 0.36F), None, pad::Backward},
      {"held, it stays held above the leaving zone", Stick(0.41F, 0), pad::Rightward,
       pad::Rightward},
      {"held, it turns without leaving", Stick(0, 0.45F), pad::Rightward, pad::Backward},
      {"below the leaving zone it lets go", Stick(0.39F, 0), pad::Rightward, None},
      {"a d-pad press", PadReading{.left = true}, None, pad::Leftward},
      {"the d-pad wins over the stick", PadReading{.leftY = -1, .right = true}, pad::Forward,
       pad::Rightward},
      {"the d-pad's vertical wins on a diagonal", PadReading{.down = true, .left = true}, None,
       pad::Backward},
      {"opposite d-pad directions cancel", PadReading{.leftX = 1, .up = true, .down = true}, None,
       pad::Rightward},
      {"out of range is clamped", Stick(-7, 0), None, pad::Leftward},
      {"not a number is ignored", Stick(NaN, 0.9F), None, pad::Backward},
      {"infinite is full travel", Stick(Infinity, 0), None, pad::Rightward},
  };
  for (const DirectionCase& c : cases) {
    EXPECT_EQ(pad::DirectionKey(c.reading, c.heldKey), c.expected) << c.what;
  }
}

struct TurnCase {
  const char* what;
  float x, rightX, seconds, expected;
};

TEST(Pad, TheRightStickMovesThePointerInProportionPastItsDeadZone) {
  constexpr float Width = 800;
  const TurnCase cases[] = {
      {"full right for a second", 400, 1, 1, 580},
      {"full left for half a second", 400, -1, 0.5F, 310},
      {"halfway past the zone, half the rate", 400, 0.6F, 1, 490},
      {"inside the dead zone", 400, 0.2F, 1, 400},
      {"no time, no turn", 400, 1, 0, 400},
      {"clamped at the right edge", 700, 1, 1, Width - 1},
      {"clamped at the left edge", 100, -1, 1, 0},
      {"not a number does not turn", 400, NaN, 1, 400},
      {"out of range turns at the full rate", 400, -5, 1, 220},
  };
  for (const TurnCase& c : cases) {
    EXPECT_FLOAT_EQ(pad::TurnedX(c.x, c.rightX, c.seconds, Width), c.expected) << c.what;
  }
}

}  // namespace
