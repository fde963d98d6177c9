#include "game_fixture.h"

#include "frmMain.h"
#include "headless.h"
#include "platform.h"
#include "subMain.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

void ZeroGameState() {
  Players = {};
  MapWidth = 0;
  MapHeight = 0;
  CurrentPlayer = 0;
  Quitting = False;
  GameSpeed = 0;
  FPS = 0;
}

}  // namespace

void GameTest::SetUp() {
  ZeroGameState();
  headless::Reset();
  SizeDrawingArea(0, 0);
}

void GameTest::TearDown() {
  UnloadGraphics();
  ZeroGameState();
}

void GameTest::StartGame(std::int32_t width, std::int32_t height) {
  headless::SetClientSize(width, height);
  StartUp();
}

void GameTest::SizeDrawingArea(std::int32_t width, std::int32_t height) {
  picMain.SetWidth(static_cast<float>(width));
  picMain.SetHeight(static_cast<float>(height));
}

std::vector<std::uint32_t> Block(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h) {
  const raster::ReadOnlyView view = raster::ReadView(hdc);
  std::vector<std::uint32_t> pixels;
  for (std::int32_t row = y; row < y + h; ++row) {
    for (std::int32_t col = x; col < x + w; ++col) {
      const bool inside = col >= 0 && row >= 0 && col < view.width && row < view.height;
      pixels.push_back(inside ? view.pixels[row * view.pitch + col] : OutsideSurface);
    }
  }
  return pixels;
}
