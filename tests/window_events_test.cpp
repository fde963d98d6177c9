// What every backend leaves to the shared window code: keys still held when the window loses
// the keyboard are released, and Resize runs only for a size the window did not have.
#include "game_fixture.h"
#include "platform.h"
#include "raster.h"
#include "subMain.h"
#include "subPlayers.h"
#include "window.h"

namespace {

constexpr std::int16_t KeyE = 69, KeyS = 83;

// A colour no tile has, put in the middle of the backdrop, where every repaint draws a tile.
constexpr std::int32_t Marker = 0x00123456;
constexpr std::int32_t Middle = 1200;

void PutMarker() {
  SetPixel(MapDC, Middle, Middle, Marker);
}

bool MarkerStands() {
  return Block(MapDC, Middle, Middle, 1, 1)[0] == raster::ToStored(Marker);
}

using WindowEventsTest = GameTest;

TEST_F(WindowEventsTest, LosingTheKeyboardReleasesTheKeysStillHeld) {
  DeliverKey(Event::Kind::KeyDown, KeyE, 0);
  DeliverKey(Event::Kind::KeyDown, KeyS, 0);
  DeliverKey(Event::Kind::KeyUp, KeyS, 0);
  DeliverKey(Event::Kind::KeyDown, KeyE, 0);  // a repeat
  ASSERT_EQ(Players[0].Moving, True);
  ReleaseHeldKeys();
  EXPECT_EQ(Players[0].Moving, False) << "E was still down";
}

TEST_F(WindowEventsTest, LosingTheKeyboardWithNoKeyHeldDeliversNothing) {
  DeliverKey(Event::Kind::KeyDown, KeyE, 0);
  DeliverKey(Event::Kind::KeyUp, KeyE, 0);
  Players[0].Moving = True;
  ReleaseHeldKeys();
  EXPECT_EQ(Players[0].Moving, True);
}

TEST_F(WindowEventsTest, ResizeRunsOnlyForANewSize) {
  StartGame(800, 600);
  struct Case {
    std::int32_t width, height;
    bool repaints;
  };
  for (const Case& c :
       {Case{800, 600, false}, Case{801, 600, true}, Case{801, 600, false}, Case{801, 599, true}}) {
    PutMarker();
    DeliverClientSize(c.width, c.height);
    EXPECT_EQ(MarkerStands(), !c.repaints) << c.width << " x " << c.height;
    EXPECT_EQ(picMain.ScaleWidth(), static_cast<float>(c.width));
    EXPECT_EQ(picMain.ScaleHeight(), static_cast<float>(c.height));
  }
}

// On a dense screen each game pixel is a scale x scale block: the game sees the window's size
// and the pointer's position in its own pixels, rounded down.
TEST_F(WindowEventsTest, TheScaleDividesSizesAndThePointerRoundingDown) {
  StartGame(800, 600);
  SetDisplayScale(2);
  struct Case {
    std::int32_t screenWidth, screenHeight;
    std::int32_t width, height;
    bool repaints;
  };
  for (const Case& c : {Case{1600, 1200, 800, 600, false}, Case{1601, 1201, 800, 600, false},
                        Case{2560, 2048, 1280, 1024, true}, Case{2561, 2049, 1280, 1024, false},
                        Case{2559, 2048, 1279, 1024, true}}) {
    PutMarker();
    DeliverClientSize(c.screenWidth, c.screenHeight);
    EXPECT_EQ(MarkerStands(), !c.repaints) << c.screenWidth << " x " << c.screenHeight;
    EXPECT_EQ(frmMain.ScaleWidth(), static_cast<float>(c.width));
    EXPECT_EQ(frmMain.ScaleHeight(), static_cast<float>(c.height));
  }
  SetDisplayScale(3);
  struct Point {
    std::int32_t screenX, screenY, x, y;
  };
  for (const Point& p : {Point{680, 0, 226, 0}, Point{2, 5, 0, 1}, Point{3, 6, 1, 2},
                         Point{-1, -3, -1, -1}, Point{-4, 0, -2, 0}}) {
    DeliverPointer(p.screenX, p.screenY, 0, 0);
    ASSERT_TRUE(LastPointer());
    EXPECT_EQ(LastPointer()->x, static_cast<float>(p.x)) << p.screenX;
    EXPECT_EQ(LastPointer()->y, static_cast<float>(p.y)) << p.screenY;
  }
}

TEST_F(WindowEventsTest, ShowingRunsResizeWhateverTheSize) {
  StartGame(800, 600);
  PutMarker();
  DeliverShownSize(800, 600);
  EXPECT_FALSE(MarkerStands());
}

}  // namespace
