// The ball's texture window, the sprite composition with its carried-over scratch surface,
// and the crosshair.
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <utility>

#include "bmp.h"
#include "game_fixture.h"
#include "headless.h"
#include "numeric.h"
#include "raster.h"
#include "subMain.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

TEST(BallTexture, OffsetFollowsThePositionModuloOneHundred) {
  const std::pair<float, std::int16_t> cases[] = {
      {640, 60}, {700, 100}, {0, 100}, {640.5f, 60}, {641.5f, 58}, {799.25f, 1}, {799.5f, 0}};
  for (const auto& [position, offset] : cases) {
    Players = {};
    Players[0].X = position;
    Players[0].Y = position;
    UpdateBallTexture();
    EXPECT_EQ(Players[0].TextureX, offset) << "X " << position;
    EXPECT_EQ(Players[0].TextureY, offset) << "Y " << position;
    for (std::size_t i = 1; i < Players.size(); ++i) {
      EXPECT_EQ(Players[i].TextureX, 100);
      EXPECT_EQ(Players[i].TextureY, 100);
    }
  }
  Players = {};
}

// Random bits in every image, so each of the seven transfers shows in the result.
class SpriteTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("quorvel-sprite-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    WriteRandomImage("Player_Mask.bmp", 32, 32, 1);
    WriteRandomImage("Player.bmp", 32, 32, 2);
    WriteRandomImage("BallMap.bmp", 132, 132, 3);
    WriteRandomImage("TestTile.bmp", 320, 32, 4);
    headless::RedirectPictures(folder_.string());
    StartGame(1280, 1024);
  }

  void TearDown() override {
    GameTest::TearDown();
    std::filesystem::remove_all(folder_);
  }

  void WriteRandomImage(const char* name, std::int32_t width, std::int32_t height,
                        std::uint32_t seed) const {
    std::mt19937 random(seed);
    bmp::Image image{width, height, {}};
    for (std::int32_t i = 0; i < width * height; ++i) {
      image.pixels.push_back(random() & 0x00FFFFFF);
    }
    const auto bytes = bmp::Encode24(image);
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // What one frame's composition must give: where the mask bit is 0, the player image with
  // the texture's bits cleared; where it is 1, the backdrop ORed with the player image ANDed
  // with what the scratch surface held before.
  struct Expected {
    std::vector<std::uint32_t> frame;
    std::vector<std::uint32_t> sprite;
  };
  static Expected Compose(std::int32_t x, std::int32_t y) {
    const auto m = Block(PlayerMaskDC, 0, 0, 32, 32);
    const auto p = Block(PlayerDC, 0, 0, 32, 32);
    const auto s = Block(SpriteDC, 0, 0, 32, 32);
    const auto b = Block(BallMapDCs[0], Players[0].TextureX, Players[0].TextureY, 32, 32);
    const auto f = Block(FrameDC, x, y, 32, 32);
    Expected expected;
    for (std::size_t i = 0; i < m.size(); ++i) {
      const std::uint32_t sprite = (p[i] & ~b[i] & ~m[i]) | (p[i] & s[i] & m[i]);
      expected.sprite.push_back(sprite & 0x00FFFFFF);
      expected.frame.push_back((f[i] & m[i]) | sprite);
    }
    return expected;
  }

  // The frame's backdrop, then one DrawPlayer, as RenderFrame runs them.
  static void DrawOneFrame() {
    BitBlt(FrameDC, 0, 0, 2400, 2400, MapDC, 0, 0, SRCCOPY);
    DrawPlayer();
  }

  std::filesystem::path folder_;
};

TEST_F(SpriteTest, ScratchStartsAsTheMaskAndCarriesOverFromFrameToFrame) {
  EXPECT_EQ(Block(SpriteDC, 0, 0, 32, 32), Block(PlayerMaskDC, 0, 0, 32, 32));
  const auto mask = Block(PlayerMaskDC, 0, 0, 32, 32);
  Players[0].Moving = True;
  for (int frame = 0; frame < 3; ++frame) {
    // The texture window comes from the position before the move, the place from after it.
    UpdateBallTexture();
    const std::int16_t textureX = Players[0].TextureX;
    BitBlt(FrameDC, 0, 0, 2400, 2400, MapDC, 0, 0, SRCCOPY);
    typPlayer before = Players[0];
    MovePlayer();
    const auto x = RoundToInt32(Players[0].X);
    const auto y = RoundToInt32(Players[0].Y);
    Players[0] = before;
    const Expected expected = Compose(x, y);

    DrawPlayer();
    EXPECT_EQ(Players[0].TextureX, textureX);
    EXPECT_EQ(Block(SpriteDC, 0, 0, 32, 32), expected.sprite) << "frame " << frame;
    EXPECT_EQ(Block(FrameDC, x, y, 32, 32), expected.frame) << "frame " << frame;
    EXPECT_EQ(Block(PlayerMaskDC, 0, 0, 32, 32), mask) << "the mask is never drawn on";
  }
}

TEST_F(SpriteTest, FirstFrameTakesTheTextureBeforeTheMoveAndDrawsAfterIt) {
  Players[0].Moving = True;
  Players[0].SpeedX = 0;
  DrawOneFrame();
  EXPECT_EQ(Players[0].TextureX, 60);
  EXPECT_EQ(Players[0].TextureY, 60);
  EXPECT_EQ(Players[0].X, 641.25f);
  // Drawn at (641, 640): the column left of it still shows the backdrop.
  EXPECT_EQ(Block(FrameDC, 640, 640, 1, 32), Block(MapDC, 640, 640, 1, 32));
  EXPECT_NE(Block(FrameDC, 641, 640, 32, 32), Block(MapDC, 641, 640, 32, 32));
}

TEST_F(SpriteTest, HiddenPlayerDrawsNothingButStillMovesAndAims) {
  for (const auto& [active, visible] : {std::pair{True, False}, {False, True}, {True, 1}}) {
    Players[0].Active = active;
    Players[0].Visible = visible;
    Players[0].Moving = True;
    Players[0].X = 700;
    const auto sprite = Block(SpriteDC, 0, 0, 32, 32);
    DrawOneFrame();
    EXPECT_EQ(Block(SpriteDC, 0, 0, 32, 32), sprite);
    EXPECT_EQ(Block(FrameDC, 0, 0, 2400, 2400), Block(MapDC, 0, 0, 2400, 2400));
    EXPECT_GT(Players[0].X, 700.0f);
    EXPECT_EQ(Players[0].TextureX, 100);
  }
}

TEST_F(SpriteTest, BallPastTheSurfaceEdgeIsClipped) {
  SizeDrawingArea(10, 10);  // no walls: the ball may reach the surface's last pixel
  Players[0].X = 2390;
  Players[0].Y = 2390;
  BitBlt(FrameDC, 0, 0, 2400, 2400, MapDC, 0, 0, SRCCOPY);
  UpdateBallTexture();
  const Expected expected = Compose(2390, 2390);
  DrawPlayer();
  const auto drawn = Block(FrameDC, 2390, 2390, 32, 32);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] != OutsideSurface) {
      ASSERT_EQ(drawn[i], expected.frame[i]) << "pixel " << i;
    }
  }
  EXPECT_NE(Block(FrameDC, 2390, 2390, 10, 10), Block(MapDC, 2390, 2390, 10, 10));
}

// The set of white pixels the crosshair leaves on a black frame.
std::set<std::pair<std::int32_t, std::int32_t>> CrosshairAt(float aimX, float aimY) {
  const std::int32_t frame = CreateCompatibleDC(0);
  SelectObject(frame, CreateCompatibleBitmap(frame, 2400, 2400));
  const std::int32_t saved = FrameDC;
  FrameDC = frame;
  Players[0].AimX = aimX;
  Players[0].AimY = aimY;
  DrawCrosshair();
  FrameDC = saved;
  std::set<std::pair<std::int32_t, std::int32_t>> white;
  const raster::ReadOnlyView view = raster::ReadView(frame);
  for (std::int32_t y = 0; y < view.height; ++y) {
    for (std::int32_t x = 0; x < view.width; ++x) {
      const std::uint32_t pixel = view.pixels[y * view.pitch + x];
      if (pixel != 0) {
        EXPECT_EQ(pixel, raster::StoredWhite);
        white.emplace(x, y);
      }
    }
  }
  DeleteDC(frame);
  return white;
}

TEST(Crosshair, NinePixelsRoundedOneByOne) {
  using Pixels = std::set<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(CrosshairAt(757.25f, 656), (Pixels{{757, 656},
                                               {754, 653},
                                               {754, 659},
                                               {760, 653},
                                               {760, 659},
                                               {755, 654},
                                               {755, 658},
                                               {759, 654},
                                               {759, 658}}));
  // 759.5 and 760.5 both go to 760, so the right strokes share a column.
  EXPECT_EQ(CrosshairAt(757.5f, 656), (Pixels{{758, 656},
                                              {754, 653},
                                              {754, 659},
                                              {760, 653},
                                              {760, 659},
                                              {756, 654},
                                              {756, 658},
                                              {760, 654},
                                              {760, 658}}));
  EXPECT_EQ(CrosshairAt(1, 1), (Pixels{{1, 1}, {4, 4}, {3, 3}}));
  Players = {};
}

}  // namespace
