// Game tests start from the state of a fresh process: zero game state and a headless window
// that has never been shown. The surfaces a test makes are released after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Start-up as Form_Load runs it, up to the main loop, in a client area of that size.
  static void StartGame(std::int32_t width = 1280, std::int32_t height = 1024);

  // Sizes the drawing area without showing the window or making surfaces.
  static void SizeDrawingArea(std::int32_t width, std::int32_t height);
};

// Stands for a pixel outside the surface: no stored pixel has its top byte set.
inline constexpr std::uint32_t OutsideSurface = 0xFF000000;

// The pixels of a surface's w x h block at (x, y), row by row.
std::vector<std::uint32_t> Block(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h);
