// The player's motion: the speed ramp, the movement angle, the wall bounds and the aim point.
#include <cmath>
#include <vector>

#include "game_fixture.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

class MotionTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    MapWidth = 75;
    MapHeight = 75;
    SizeDrawingArea(1280, 1024);
    typPlayer& player = Players[0];
    player.X = 640;
    player.Y = 640;
    player.MaxSpeed = 25;
    player.AimDistance = 100;
    player.Acceleration = 5;
    player.Direction = DirUp;
  }

  struct Step {
    float speed;
    float x;
  };

  // Runs MovePlayer count times, noting SpeedX and X after each call.
  static std::vector<Step> Run(int count) {
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
      MovePlayer();
      steps.push_back({Players[0].SpeedX, Players[0].X});
    }
    return steps;
  }

  static std::vector<float> Speeds(const std::vector<Step>& steps) {
    std::vector<float> speeds;
    for (const Step& step : steps) speeds.push_back(step.speed);
    return speeds;
  }

  static std::vector<float> Xs(const std::vector<Step>& steps) {
    std::vector<float> xs;
    for (const Step& step : steps) xs.push_back(step.x);
    return xs;
  }
};

TEST_F(MotionTest, FirstStepFromRest) {
  Players[0].Moving = True;
  MovePlayer();
  const typPlayer& p = Players[0];
  EXPECT_EQ(p.SpeedX, 5.0f);
  EXPECT_EQ(p.SpeedY, 5.0f);
  EXPECT_EQ(p.TargetX, 756.0f);
  EXPECT_EQ(p.TargetY, 656.0f);
  EXPECT_EQ(p.X, 641.25f);
  EXPECT_EQ(p.Y, 640.0f);
  EXPECT_EQ(p.AimX, 757.25f);
  EXPECT_EQ(p.AimY, 656.0f);
}

TEST_F(MotionTest, SpeedRampsUpWhileMovingAndDownAfter) {
  Players[0].Moving = True;
  const auto rising = Run(8);
  EXPECT_EQ(Speeds(rising), (std::vector<float>{5, 10, 15, 20, 25, 25, 25, 25}));
  EXPECT_EQ(Xs(rising),
            (std::vector<float>{641.25f, 643.75f, 647.5f, 652.5f, 658.75f, 665, 671.25f, 677.5f}));

  Players[0].Moving = False;
  const auto falling = Run(6);
  EXPECT_EQ(Speeds(falling), (std::vector<float>{20, 15, 10, 5, 0, 0}));
  EXPECT_EQ(Xs(falling), (std::vector<float>{682.5f, 686.25f, 688.75f, 690, 690, 690}));
}

TEST_F(MotionTest, CeilingIsTestedBeforeTheAdditionAndReleaseStopsAtZero) {
  Players[0].Acceleration = 7;
  Players[0].Moving = True;
  EXPECT_EQ(Speeds(Run(6)), (std::vector<float>{7, 14, 21, 28, 25, 25}));

  // Falling, the speed stops at zero rather than going negative, so the ball does not creep
  // backwards after its key is released.
  Players[0].Moving = False;
  const auto falling = Run(5);
  EXPECT_EQ(Speeds(falling), (std::vector<float>{18, 11, 4, 0, 0}));
  EXPECT_EQ(falling[3].x, falling[4].x);
}

TEST_F(MotionTest, AnyFlagValueOtherThanTrueCountsAsNotMoving) {
  Players[0].SpeedX = 10;
  Players[0].SpeedY = 10;
  Players[0].Moving = 1;
  MovePlayer();
  EXPECT_EQ(Players[0].SpeedX, 5.0f);
}

TEST_F(MotionTest, SidewaysStepAtFortyFiveDegreesIsPulledBackByTheWall) {
  typPlayer& p = Players[0];
  p.Heading = 45;
  p.Direction = DirRight;
  p.Moving = True;
  p.SpeedX = 25;
  p.SpeedY = 25;
  MovePlayer();
  // The movement angle is 135 degrees: up-left on the map is x negative, y positive.
  const float ux = (p.TargetX - 16 - 640) / 100;
  EXPECT_FLOAT_EQ(ux, -0.70710695f);
  EXPECT_EQ(p.X, 640.0f) << "nx 635.58 lies left of the wall line at 640";
  EXPECT_EQ(p.Y, 644.41943f);
}

TEST_F(MotionTest, DirectionCodesTurnTheStep) {
  struct Case {
    std::int32_t direction;
    float dx, dy;  // the step at speed 4 (one pixel) with heading 0
  };
  const Case cases[] = {{DirUp, 1, 0}, {DirRight, 0, 1}, {DirDown, -1, 0}, {DirLeft, 0, -1}};
  for (const Case& c : cases) {
    typPlayer& p = Players[0];
    p.X = 1000;
    p.Y = 1000;
    p.SpeedX = 4;
    p.SpeedY = 4;
    p.Moving = True;
    p.MaxSpeed = 4;  // the speed stays at the ceiling
    p.Direction = c.direction;
    MovePlayer();
    EXPECT_NEAR(p.X - 1000, c.dx, 1e-6) << "direction " << c.direction;
    EXPECT_NEAR(p.Y - 1000, c.dy, 1e-6) << "direction " << c.direction;
  }
}

TEST_F(MotionTest, WallBoundsHoldThePosition) {
  struct Case {
    std::int32_t width, height;
    float x;         // the position the step would reach (speed 0: no step)
    float expected;  // X after the bounds
  };
  const Case cases[] = {
      {1280, 1024, 640, 640},                                  // on the lower bound: unchanged
      {1280, 1024, 639.5f, 640},                               // just left of it: pulled to it
      {1280, 1024, 1761, 1760},                                // past the upper bound
      {1280, 1024, 1760.0001220703125f, 1760.0001220703125f},  // the sum rounds to 2400
      {2560, 1024, 640, 1120},                                 // crossed bounds: the upper one wins
      {2560, 1024, 2000, 1120},
      {63, 1024, 0, 0},  // a narrow area: the whole map
      {63, 1024, 2400, 2400},
      {63, 1024, 2400.5f, 2400},
      {0, 0, -5, 0},
  };
  for (const Case& c : cases) {
    SizeDrawingArea(c.width, c.height);
    Players[0].X = c.x;
    Players[0].Y = 700;
    MovePlayer();
    EXPECT_EQ(Players[0].X, c.expected) << c.width << " wide, X " << c.x;
  }
}

TEST_F(MotionTest, ExtremeHeadingAndZeroAimDistanceStayFinite) {
  typPlayer& p = Players[0];
  p.Heading = 32767;
  p.Direction = DirDown;
  p.Moving = True;
  MovePlayer();
  EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));

  p.AimDistance = 0;
  MovePlayer();
  EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
  EXPECT_EQ(p.AimX, p.X + 16);
}

}  // namespace
