// The game shell: start-up and shutdown, the main loop's frame count and delay, the keyboard
// and mouse handlers, and what each frame puts on the drawing area.
#include <string>

#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "platform.h"
#include "subMain.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

constexpr std::int16_t KeyEscape = 27, KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40;
constexpr std::int16_t KeyD = 68, KeyE = 69, KeyF = 70, KeyS = 83;

using StartUpTest = GameTest;

TEST_F(StartUpTest, StoresTheStartValuesAndMakesEverySurface) {
  StartGame();
  const typPlayer& p = Players[0];
  EXPECT_EQ(MapWidth, 75);
  EXPECT_EQ(MapHeight, 75);
  EXPECT_EQ(GameSpeed, 100);
  EXPECT_EQ(p.X, 640.0f);
  EXPECT_EQ(p.Y, 640.0f);
  EXPECT_EQ(p.Active, True);
  EXPECT_EQ(p.Visible, True);
  EXPECT_EQ(p.MaxSpeed, 25);
  EXPECT_EQ(p.AimDistance, 100);
  EXPECT_EQ(p.Acceleration, 5.0f);
  EXPECT_EQ(p.Direction, DirUp);
  EXPECT_EQ(p.TextureX, 60);
  EXPECT_EQ(p.Moving, False);
  for (std::size_t i = 1; i < Players.size(); ++i) {
    EXPECT_EQ(Players[i].Active, False);
    EXPECT_EQ(Players[i].TextureX, 100);
  }
  EXPECT_EQ(picMain.ScaleWidth(), 1280.0f) << "the first Resize fits the drawing area";
  EXPECT_EQ(picMain.ScaleHeight(), 1024.0f);
  EXPECT_NE(MapDC, 0);
  EXPECT_EQ(ScreenDC, picMain.hDC());
}

TEST_F(StartUpTest, EndingDuringTheFirstEventPumpReleasesNothing) {
  // Escape or a close request, delivered by start-up's own event pump, before any surface.
  for (const bool escape : {true, false}) {
    SetUp();
    const std::size_t live = raster::LiveObjects();
    if (escape) {
      headless::QueueKeyDown(KeyEscape);
    } else {
      headless::QueueClose();
    }
    EXPECT_THROW(StartUp(), headless::Ended);
    EXPECT_EQ(Quitting, True);
    EXPECT_EQ(MapDC, 0);
    EXPECT_EQ(raster::LiveObjects(), live);
  }
}

TEST_F(StartUpTest, EventsBeforeTheSurfacesExistOnlyStoreValues) {
  SizeDrawingArea(1000, 800);
  std::int16_t code = KeyF, shift = 0;
  picMain_KeyDown(code, shift);
  picMain_MouseMove(0, 0, 600, 10);
  Form_Resize();  // repaints the backdrop on surfaces that do not exist yet
  EXPECT_EQ(Players[0].Direction, DirRight);
  EXPECT_EQ(Players[0].Moving, True);
  EXPECT_EQ(Players[0].Heading, 100);
}

TEST_F(StartUpTest, EscapeWhileRunningEndsAndReleasesEverySurface) {
  StartGame();
  MainLoopPass();
  headless::QueueKeyDown(KeyEscape);
  EXPECT_THROW(MainLoopPass(), headless::Ended);
  EXPECT_EQ(Quitting, True);
  EXPECT_EQ(MapDC, 0);
  EXPECT_EQ(BallMapDCs[7], 0);
}

TEST_F(StartUpTest, FormLoadRunsUntilTheProgramEnds) {
  headless::QueueClose();
  EXPECT_THROW(Form_Load(), headless::Ended);
  EXPECT_EQ(Quitting, True);
}

TEST_F(StartUpTest, AnyWindowSizeKeepsRunning) {
  StartGame();
  for (const auto& [w, h] :
       {std::pair{0, 0}, {1, 1}, {63, 63}, {2432, 2432}, {4000, 3000}, {1280, 1024}}) {
    headless::QueueResize(w, h);
    headless::QueueKeyDown(KeyE);
    MainLoopPass();
    MainLoopPass();
    EXPECT_EQ(picMain.ScaleWidth(), static_cast<float>(w));
    EXPECT_EQ(picMain.ScaleHeight(), static_cast<float>(h));
  }
}

class MainLoopTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }
};

TEST_F(MainLoopTest, SlowPassesReportOneThenTwoOnEverySecondPass) {
  headless::SetTickCount(5000);
  headless::SetTickStep(600);  // every reading 600 ms later: each pass takes over a second
  std::vector<std::int16_t> reported;
  for (int pass = 0; pass < 7; ++pass) {
    MainLoopPass();
    reported.push_back(FPS);
  }
  EXPECT_EQ(reported, (std::vector<std::int16_t>{0, 1, 1, 2, 2, 2, 2}));
}

TEST_F(MainLoopTest, FirstReportComesOneSecondAfterPassOneTookItsTick) {
  headless::SetTickCount(1);
  headless::SetTickStep(1);
  // Pass 1 reads the clock four times and takes its tick at the third reading; every later
  // pass reads it three times, the last for the elapsed time: pass k reads 3k - 2 ms after.
  int pass = 0;
  while (FPS == 0 && pass < 400) {
    MainLoopPass();
    ++pass;
  }
  EXPECT_EQ(pass, 334);
  EXPECT_EQ(FPS, 333);
}

TEST_F(MainLoopTest, ElapsedTimeStaysRightAcrossTheTickCountersWrap) {
  headless::SetTickCount(0xFFFFFD00u);
  headless::SetTickStep(200);
  for (int pass = 0; pass < 3; ++pass) {
    MainLoopPass();
  }
  EXPECT_EQ(FPS, 2) << "the window opened before the wrap closes after it";
}

TEST_F(MainLoopTest, AStoppedClockNeverReportsAndNeverOverflowsTheCount) {
  headless::SetTickCount(77);
  MapWidth = 1;  // a one-tile playfield keeps these many passes quick
  MapHeight = 1;
  for (int pass = 0; pass < 33000; ++pass) {
    MainLoopPass();
  }
  EXPECT_EQ(FPS, 0);
  headless::SetTickStep(2000);
  MainLoopPass();
  EXPECT_EQ(FPS, 32767) << "the count holds at its ceiling";
}

TEST_F(MainLoopTest, DelayPumpsOncePerTickReadingAndNotAtAllForZero) {
  headless::SetTickCount(10);
  headless::SetTickStep(1);
  const auto pumps = headless::DoEventsCount();
  Delay(0);
  EXPECT_EQ(headless::DoEventsCount(), pumps);
  Delay(10);
  EXPECT_EQ(headless::DoEventsCount(), pumps + 9);
  Delay(-5);
  EXPECT_EQ(headless::DoEventsCount(), pumps + 9);
}

TEST_F(MainLoopTest, EventsActFromTheNextPass) {
  headless::QueueKeyDown(KeyE);
  MainLoopPass();
  EXPECT_EQ(Players[0].X, 640.0f) << "the frame is drawn before the pass pumps events";
  MainLoopPass();
  EXPECT_EQ(Players[0].X, 641.25f);
}

TEST_F(MainLoopTest, ResizeWhileRunningRepaintsBeforeTheNextFrame) {
  const auto before = Block(MapDC, 0, 0, 2400, 2400);
  headless::QueueResize(800, 600);
  MainLoopPass();
  EXPECT_NE(Block(MapDC, 0, 0, 2400, 2400), before);
  EXPECT_EQ(picMain.ScaleWidth(), 800.0f);
}

using InputTest = GameTest;

TEST_F(InputTest, MovementKeysSetDirectionAndMovingWhateverTheModifiers) {
  struct Case {
    std::int16_t code;
    std::int32_t direction;
  };
  const Case cases[] = {{KeyUp, DirUp},       {KeyE, DirUp},      {KeyDown, DirDown},
                        {KeyD, DirDown},      {KeyLeft, DirLeft}, {KeyS, DirLeft},
                        {KeyRight, DirRight}, {KeyF, DirRight}};
  for (const Case& c : cases) {
    for (std::int16_t shift : {0, 1, 2, 4, 7}) {
      Players[0].Direction = -1;
      Players[0].Moving = False;
      std::int16_t code = c.code;
      picMain_KeyDown(code, shift);
      EXPECT_EQ(Players[0].Direction, c.direction) << "key " << c.code << " shift " << shift;
      EXPECT_EQ(Players[0].Moving, True);
      EXPECT_EQ(code, c.code) << "the key code is not changed";
      picMain_KeyUp(code, shift);
      EXPECT_EQ(Players[0].Moving, False);
      EXPECT_EQ(Players[0].Direction, c.direction) << "release keeps the direction";
    }
  }
}

TEST_F(InputTest, OtherKeysChangeNothing) {
  Players[0].Direction = DirRight;
  Players[0].Moving = True;
  for (std::int16_t code : {0, 13, 32, 65, 101, 115, 255, -1}) {
    std::int16_t shift = 0;
    picMain_KeyDown(code, shift);
    picMain_KeyUp(code, shift);
  }
  EXPECT_EQ(Players[0].Direction, DirRight);
  EXPECT_EQ(Players[0].Moving, True);
}

TEST_F(InputTest, ReleasingAnyMovementKeyStopsTheBallEvenWhileAnotherIsHeld) {
  std::int16_t shift = 0, e = KeyE, s = KeyS;
  picMain_KeyDown(e, shift);
  picMain_KeyDown(s, shift);
  picMain_KeyUp(s, shift);
  EXPECT_EQ(Players[0].Direction, DirLeft);
  EXPECT_EQ(Players[0].Moving, False);
}

TEST_F(InputTest, MouseOffsetFromTheCentreSetsTheHeading) {
  struct Case {
    std::int32_t width;
    float x;
    std::int16_t heading;
  };
  const Case cases[] = {{1024, 600, 88},     {1023, 600, 88},      {1023, 601, 90},
                        {1024, 512, 0},      {1024, 0, -512},      {0, 5, 5},
                        {1024, 1e9f, 32767}, {1024, -1e9f, -32768}};
  for (const Case& c : cases) {
    SizeDrawingArea(c.width, 100);
    picMain_MouseMove(0, 0, c.x, 12345);
    EXPECT_EQ(Players[0].Heading, c.heading) << c.width << " wide, x " << c.x;
  }
}

TEST_F(InputTest, AnUnknownCurrentPlayerIsLeftAlone) {
  SizeDrawingArea(1024, 100);
  CurrentPlayer = 8;
  picMain_MouseMove(0, 0, 600, 0);
  DrawCrosshair();
  CurrentPlayer = -1;
  picMain_MouseMove(0, 0, 600, 0);
  CurrentPlayer = 0;
  for (const typPlayer& player : Players) {
    EXPECT_EQ(player.Heading, 0);
  }
}

using FrameTest = GameTest;

// What the drawing area should show: the frame from the camera origin, with the text over it.
std::vector<std::uint32_t> ExpectedView(std::int32_t sourceX, std::int32_t sourceY,
                                        const std::string& text) {
  const raster::ReadOnlyView screen = raster::ReadView(ScreenDC);
  const std::int32_t expected = CreateCompatibleDC(0);
  SelectObject(expected, CreateCompatibleBitmap(expected, screen.width, screen.height));
  BitBlt(expected, 0, 0, screen.width, screen.height, FrameDC, sourceX, sourceY, SRCCOPY);
  raster::SetTextColor(expected, 0x00FFFFFF);
  TextOutA(expected, 0, 0, text, static_cast<std::int32_t>(text.size()));
  auto pixels = Block(expected, 0, 0, screen.width, screen.height);
  DeleteDC(expected);
  return pixels;
}

TEST_F(FrameTest, CameraCentresTheBallRoundingHalvesToEven) {
  struct Case {
    std::int32_t width, height;
    float x;
    std::int32_t sourceX, sourceY;
  };
  const Case cases[] = {{1024, 768, 640, 144, 272},
                        {1023, 768, 640, 144, 272},
                        {1023, 768, 641, 146, 272},
                        {1023, 767, 641, 146, 272}};
  for (const Case& c : cases) {
    SetUp();
    StartGame(c.width, c.height);
    Players[0].X = c.x;
    RenderFrame();
    const raster::ReadOnlyView screen = raster::ReadView(ScreenDC);
    EXPECT_EQ(Block(ScreenDC, 0, 0, screen.width, screen.height),
              ExpectedView(c.sourceX, c.sourceY, "FPS: 0"))
        << c.width << " x " << c.height << ", X " << c.x;
    TearDown();
  }
}

TEST_F(FrameTest, FrameRateTextShowsTheWholeNumber) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, "FPS: 0"},   {100, "FPS: 100"},     {999, "FPS: 999"},      {1234, "FPS: 1234"},
      {-5, "FPS: -5"}, {32767, "FPS: 32767"}, {-32768, "FPS: -32768"}};
  StartGame(1024, 768);
  for (const auto& [fps, text] : cases) {
    FPS = fps;
    RenderFrame();
    const auto expected = ExpectedView(144, 272, text);
    const auto textRows = static_cast<std::ptrdiff_t>(1024 * 20);
    EXPECT_EQ(Block(ScreenDC, 0, 0, 1024, 20),
              std::vector<std::uint32_t>(expected.begin(), expected.begin() + textRows))
        << "FPS " << fps;
  }
}

TEST_F(FrameTest, AreaBeyondTheMapKeepsItsEarlierContent) {
  StartGame(2560, 600);
  RenderFrame();
  // The ball is held at X = 1120, so the camera's source x is 1120 - 1280 + 16 = -144: the
  // first 144 columns have no source and keep the background. Source y is 640 - 300 + 16.
  EXPECT_EQ(Block(ScreenDC, 0, 100, 144, 1), std::vector<std::uint32_t>(144, 0));
  EXPECT_EQ(Block(ScreenDC, 144, 100, 64, 1), Block(FrameDC, 0, 456, 64, 1));
}

}  // namespace
