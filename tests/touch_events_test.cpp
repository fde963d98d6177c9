// Touches as the game receives them: the stick's keys with the pad's order and hysteresis,
// steering by the finger's travel in game pixels, each touch in its role, letting go, and the
// quit button.
#include <string>
#include <vector>

#include "delivered_events.h"
#include "dispatch.h"
#include "game_fixture.h"
#include "headless.h"
#include "platform.h"
#include "subPlayers.h"
#include "touch.h"
#include "touch_events.h"
#include "window.h"

namespace {

using Words = std::vector<std::string>;

// One touch event: a start, a move or an end of the touch `id`, at (x, y) points.
struct Step {
  enum class Kind : std::uint8_t { Start, Move, End };
  Kind kind;
  std::int32_t id;
  float x = 0;
  float y = 0;
};

Step Start(std::int32_t id, float x, float y) {
  return {.kind = Step::Kind::Start, .id = id, .x = x, .y = y};
}
Step Move(std::int32_t id, float x, float y) {
  return {.kind = Step::Kind::Move, .id = id, .x = x, .y = y};
}
Step End(std::int32_t id) {
  return {.kind = Step::Kind::End, .id = id};
}

// What reaches the game from the steps, at `density` screen pixels per point.
Words After(const std::vector<Step>& steps, float density = 1) {
  delivered.clear();
  for (const Step& step : steps) {
    const TouchPoint point{.id = step.id, .x = step.x, .y = step.y, .density = density};
    switch (step.kind) {
      case Step::Kind::Start:
        DeliverTouchStart(point);
        break;
      case Step::Kind::Move:
        DeliverTouchMove(point);
        break;
      case Step::Kind::End:
        DeliverTouchEnd(step.id);
        break;
    }
  }
  return delivered;
}

class TouchEventsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame(800, 600);
    ReleaseTouches();
    delivered.clear();
    SetSessionHooks(SessionHooks{.admit = Note});
  }
};

constexpr float R = touch::StickRadius;

struct TouchCase {
  const char* what;
  std::vector<Step> steps;
  Words expected;
};

// The drawing area is 800 x 600 at scale 1: the left half is the stick's, the right half
// steers, and the pointer starts at the centre (400, 300).
TEST_F(TouchEventsTest, TouchesBecomeKeysAndPointerMoves) {
  const TouchCase cases[] = {
      {"a thumb landing holds nothing", {Start(1, 100, 300)}, {}},
      {"the stick holds E past the radius, up",
       {Start(1, 100, 300), Move(1, 100, 300 - (R - 1)), Move(1, 100, 300 - R)},
       {"down E"}},
      {"a change of direction is the old key up, then the new one down",
       {Start(1, 100, 300), Move(1, 100, 300 + R), Move(1, 100 - 2 * R, 300 + R)},
       {"down D", "up D", "down S"}},
      {"a thumb on the edge does not chatter",
       {Start(1, 100, 300), Move(1, 100 + R, 300), Move(1, 100 + 0.81F * R, 300),
        Move(1, 100 + R, 300), Move(1, 100 + 0.79F * R, 300), Move(1, 100 + 0.9F * R, 300)},
       {"down F", "up F"}},
      {"lifting the thumb lets go",
       {Start(1, 100, 300), Move(1, 100, 200), End(1)},
       {"down E", "up E"}},
      {"steering moves the pointer across by the finger's travel, from the centre",
       {Start(2, 600, 300), Move(2, 650, 100), Move(2, 640, 100)},
       {"move 450 300", "move 440 300"}},
      {"a tap changes nothing", {Start(2, 600, 300), End(2)}, {}},
      {"nor does a finger trembling within its game pixel",
       {Start(2, 600, 300), Move(2, 600.5F, 290), Move(2, 600, 310)},
       {}},
      {"steering stops at the edge and comes back at once",
       {Start(2, 500, 300), Move(2, 900, 300), Move(2, 890, 300)},
       {"move 799 300", "move 789 300"}},
      {"a touch keeps its role wherever it moves",
       {Start(1, 100, 300), Move(1, 700, 300), Start(2, 600, 300), Move(2, 100, 300)},
       {"down F", "move 0 300"}},
      {"both at once, and a third finger ignored on either half",
       {Start(1, 100, 300), Start(2, 600, 300), Start(3, 150, 300), Start(4, 700, 300),
        Move(3, 150, 100), Move(4, 750, 300), Move(1, 100, 250), Move(2, 610, 300), End(3), End(4),
        End(2), End(1)},
       {"down E", "move 410 300", "up E"}},
      {"a second thumb on the stick's half is ignored",
       {Start(1, 100, 300), Start(2, 200, 300), Move(2, 200, 200), End(1)},
       {}},
  };
  for (const TouchCase& c : cases) {
    ResetWindowEvents();
    SetClientSize(800, 600);
    ReleaseTouches();
    EXPECT_EQ(After(c.steps), c.expected) << c.what;
    ReleaseTouches();
  }
}

TEST_F(TouchEventsTest, SteeringTakesTheMousesGamePixels) {
  // A phone's 2.625 device pixels a point, shown at scale 2: 400 points is device pixel 1050
  // and game pixel 525, 410 points 1076 and 538, as DeliverPointer takes the mouse's.
  SetDisplayScale(2);
  DeliverMouseMove(Event{.kind = Event::Kind::MouseMove, .x = 100, .y = 200});
  EXPECT_EQ(After({Start(2, 400, 100), Move(2, 410, 100)}, 2.625F), (Words{"move 113 200"}));
  EXPECT_EQ(Players[0].Heading, -287);
}

TEST_F(TouchEventsTest, TheStickLiftedLetsGoOnlyTheTouchsKey) {
  DeliverKey(Event::Kind::KeyDown, 'E', 0);
  EXPECT_EQ(After({Start(1, 100, 300), Move(1, 100, 200), End(1)}), (Words{"down E"}));
  EXPECT_EQ(Players[0].Moving, True) << "the keyboard still holds E";
}

TEST_F(TouchEventsTest, ReleasingForgetsEveryTouch) {
  After({Start(1, 100, 300), Move(1, 100, 200), Start(2, 600, 300)});
  delivered.clear();
  ReleaseTouches();
  EXPECT_EQ(delivered, (Words{"up E"}));
  EXPECT_EQ(Players[0].Moving, False);
  EXPECT_EQ(After({Move(1, 100, 400), Move(2, 650, 300)}), Words{})
      << "a touch held through the release plays no more";
  EXPECT_EQ(After({Start(5, 100, 300), Move(5, 100, 200)}), (Words{"down E"}))
      << "a new touch takes the stick";
}

TEST_F(TouchEventsTest, AfterFocusLossAThumbStillOffCentrePressesAgain) {
  After({Start(1, 100, 300), Move(1, 100, 200)});
  ReleaseHeldKeys();
  EXPECT_EQ(After({Move(1, 100, 210)}), (Words{"down E"}));
}

TEST_F(TouchEventsTest, TheStickIsShownWhileAThumbHoldsIt) {
  EXPECT_FALSE(HeldStick());
  After({Start(2, 600, 300), Start(1, 100, 300), Move(1, 120, 250)});
  const auto stick = HeldStick();
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->centreX, 100);
  EXPECT_EQ(stick->centreY, 300);
  EXPECT_EQ(stick->thumbX, 120);
  EXPECT_EQ(stick->thumbY, 250);
  After({End(1)});
  EXPECT_FALSE(HeldStick());
}

TEST_F(TouchEventsTest, TheQuitButtonEndsTheGameAsEscapeDoes) {
  EXPECT_THROW(DeliverTouchQuit(), headless::Ended);
  EXPECT_EQ(delivered, (Words{"down \x1b"}));
}

}  // namespace
