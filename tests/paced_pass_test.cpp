// The order of a paced pass (--vsync, --max-fps): the frame goes out at once, then the pass
// waits for the display, then reads the events that came meanwhile, so the frame drawn right
// after the wait shows them. The headless display is waited for by the shared clock; the
// test presses a key as each wait begins.
#include <cstdint>
#include <vector>

#include "frame_limit.h"
#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "subMain.h"
#include "subPlayers.h"

namespace {

constexpr std::int16_t KeyE = 69;

// How far the pass had come when the display was waited for.
struct AtWait {
  std::int64_t presents;
  std::int64_t pumps;
};

std::vector<AtWait> waits;

void PressEAsTheWaitBegins() {
  waits.push_back({.presents = headless::RefreshCount(), .pumps = headless::DoEventsCount()});
  if (waits.size() == 1) {
    headless::QueueKeyDown(KeyE);
  }
}

bool Rolling() {
  return Players[0].SpeedX != 0 || Players[0].SpeedY != 0;
}

class PacedPassTest : public GameTest {
 protected:
  void TearDown() override {
    headless::OnDisplayWait(nullptr);
    headless::SetRefreshRate(0);
    PaceByDisplay(false);
    LimitFrameRate(0);
    waits.clear();
    GameTest::TearDown();
  }
};

TEST_F(PacedPassTest, AKeyPressedDuringTheWaitShowsInTheNextFrame) {
  struct Case {
    const char* name;
    bool vsync;
    int framesPerSecond;  // the cap, 0 for none
    int refreshRate;      // the display's, 0 for none known
  };
  // A cap at the display's rate (a whole hertz off it, too) follows the display as --vsync does.
  for (const Case& paced :
       {Case{"--vsync", true, 0, 0}, Case{"--vsync --max-fps 1000", true, 1000, 0},
        Case{"--max-fps 1000 on a 1000 Hz display", false, 1000, 1000},
        Case{"--max-fps 1000 on a 999 Hz display", false, 1000, 999}}) {
    SCOPED_TRACE(paced.name);
    StartGame();
    headless::SetRefreshRate(paced.refreshRate);
    PaceByDisplay(paced.vsync);
    LimitFrameRate(paced.framesPerSecond);
    headless::OnDisplayWait(PressEAsTheWaitBegins);
    const std::int64_t presents = headless::RefreshCount();
    const std::int64_t pumps = headless::DoEventsCount();

    MainLoopPass();
    ASSERT_EQ(waits.size(), 1U);
    EXPECT_EQ(waits[0].presents, presents + 1) << "the frame went out before the wait";
    EXPECT_EQ(waits[0].pumps, pumps) << "the events were read after the wait, not before";
    EXPECT_EQ(Players[0].Moving, True) << "E, pressed during the wait, reached this pass";
    EXPECT_FALSE(Rolling()) << "the frame before the wait showed the ball at rest";

    MainLoopPass();
    ASSERT_EQ(waits.size(), 2U);
    EXPECT_EQ(waits[1].presents, presents + 2)
        << "the frame drawn after the wait went out before the next wait";
    EXPECT_TRUE(Rolling()) << "that frame shows the ball rolling";
    TearDown();
    SetUp();
  }
}

// A cap off the display's rate keeps its own clock: no pass waits for the display.
TEST_F(PacedPassTest, ACapOffTheDisplaysRateKeepsItsOwnClock) {
  struct Case {
    const char* name;
    int framesPerSecond;
    int refreshRate;
  };
  for (const Case& capped : {Case{"--max-fps 1000, no rate known", 1000, 0},
                             Case{"--max-fps 1000 on a 980 Hz display", 1000, 980},
                             Case{"--max-fps 500 on a 1000 Hz display", 500, 1000}}) {
    SCOPED_TRACE(capped.name);
    StartGame();
    headless::SetRefreshRate(capped.refreshRate);
    LimitFrameRate(capped.framesPerSecond);
    headless::OnDisplayWait(PressEAsTheWaitBegins);
    MainLoopPass();
    MainLoopPass();
    EXPECT_TRUE(waits.empty());
    TearDown();
    SetUp();
  }
}

}  // namespace
