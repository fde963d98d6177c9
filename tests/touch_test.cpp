// The touch stick's mapping alone: which movement key a thumb's offset holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pad.h"
#include "touch.h"

namespace {

constexpr std::int16_t None = 0;
constexpr float R = touch::StickRadius;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct StickCase {
  const char* what;
  float x, y;
  std::int16_t heldKey;
  std::int16_t expected;
};

TEST(Touch, AThumbsOffsetHoldsOneMovementKeyAtATime) {
  const float diagonal = R / std::sqrt(2.0F) + 0.01F;
  const StickCase cases[] = {
      {"where it landed", 0, 0, None, None},
      {"just short of the radius", 0, -(R - 0.01F), None, None},
      {"at the radius, up", 0, -R, None, pad::Forward},
      {"down", 0, 2 * R, None, pad::Backward},
      {"left", -R, 0, None, pad::Leftward},
      {"right", 3 * R, 0, None, pad::Rightward},
      {"the dominant axis picks", R, -(R - 1), None, pad::Rightward},
      {"at exactly 45 degrees the vertical wins", R, R, None, pad::Backward},
      {"a diagonal past the radius by its length", -diagonal, -diagonal, None, pad::Forward},
      {"held, it stays held down to 0.8 R", 0.8F * R, 0, pad::Rightward, pad::Rightward},
      {"not held, the same offset holds nothing", 0.8F * R, 0, None, None},
      {"held, it turns without leaving", 0, 0.9F * R, pad::Rightward, pad::Backward},
      {"below 0.8 R it lets go", 0.8F * R - 0.01F, 0, pad::Rightward, None},
      {"not a number holds nothing", NaN, -R, None, None},
  };
  for (const StickCase& c : cases) {
    EXPECT_EQ(touch::DirectionKey(c.x, c.y, c.heldKey), c.expected) << c.what;
  }
}

}  // namespace
