// The pad's readings as the game receives them: keys per source, a direction change that never
// stops the ball, focus loss and unplugging, the right stick's turn and Back.
#include <string>
#include <vector>

#include "delivered_events.h"
#include "dispatch.h"
#include "game_fixture.h"
#include "headless.h"
#include "pad_events.h"
#include "platform.h"
#include "subPlayers.h"
#include "window.h"

namespace {

// The game's answer to a key, E or F say, once the reading is delivered.
std::vector<std::string> After(const PadReading& reading) {
  delivered.clear();
  DeliverPadReading(reading);
  return delivered;
}

using Words = std::vector<std::string>;

class PadEventsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame(800, 600);
    ReleasePad();
    delivered.clear();
    SetSessionHooks(SessionHooks{.admit = Note});
  }
};

constexpr PadReading Up{.leftY = -1};
constexpr PadReading Right{.leftX = 1};
constexpr PadReading Rest{};

TEST_F(PadEventsTest, ADirectionChangeIsTheOldKeyUpThenTheNewDown) {
  EXPECT_EQ(After(Up), (Words{"down E"}));
  EXPECT_EQ(After(Up), Words{}) << "a held direction does not repeat";
  EXPECT_EQ(After(Right), (Words{"up E", "down F"}));
  EXPECT_EQ(Players[0].Moving, True) << "the KeyDown sets Moving again";
  EXPECT_EQ(After(Rest), (Words{"up F"}));
  EXPECT_EQ(Players[0].Moving, False);
}

TEST_F(PadEventsTest, AKeyHeldOnKeyboardAndPadIsUpOnlyWhenBothLetGo) {
  DeliverKey(Event::Kind::KeyDown, 'E', 0);
  EXPECT_EQ(After(Up), (Words{"down E"}));
  EXPECT_EQ(After(Rest), Words{});
  EXPECT_EQ(Players[0].Moving, True);
  delivered.clear();
  DeliverKey(Event::Kind::KeyUp, 'E', 0);
  EXPECT_EQ(delivered, (Words{"up E"}));
}

TEST_F(PadEventsTest, AfterFocusLossAStickStillHeldPressesAgain) {
  After(Up);
  DeliverKey(Event::Kind::KeyDown, 'E', 0);
  delivered.clear();
  ReleaseHeldKeys();
  EXPECT_EQ(delivered, (Words{"up E"})) << "one KeyUp for both sources";
  EXPECT_EQ(After(Up), (Words{"down E"}));
}

TEST_F(PadEventsTest, UnpluggingReleasesAtOnce) {
  After(Right);
  delivered.clear();
  ReleasePad();
  EXPECT_EQ(delivered, (Words{"up F"}));
  EXPECT_EQ(Players[0].Moving, False);
}

TEST_F(PadEventsTest, TheRightStickTurnsFromTheCentreThenFromTheLastPointer) {
  headless::SetTickStep(50);
  const PadReading turnRight{.rightX = 1};
  EXPECT_EQ(After(turnRight), Words{}) << "the first reading has no time behind it";
  EXPECT_EQ(After(turnRight), (Words{"move 409 300"})) << "50 ms at 180 pixels a second";
  EXPECT_EQ(Players[0].Heading, 9);
  DeliverMouseMove(Event{.kind = Event::Kind::MouseMove, .x = 100, .y = 200});
  EXPECT_EQ(After(PadReading{.rightX = -1}), (Words{"move 91 200"}));
  EXPECT_EQ(Players[0].Heading, -309);
}

TEST_F(PadEventsTest, BackEndsTheGameAsEscapeDoes) {
  EXPECT_THROW(DeliverPadReading(PadReading{.back = true}), headless::Ended);
  EXPECT_EQ(delivered, (Words{"down \x1b"}));
}

}  // namespace
