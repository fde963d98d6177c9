#include "wayland_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using wayland_present::ChooseScale;
using wayland_present::Layout;
using wayland_present::LayoutFor;
using wayland_present::NeedsViewport;
using wayland_present::RoundedDevicePixels;
using wayland_present::RoundedUnits;
using wayland_present::ScaleFromOutputSizes;
using wayland_present::WholeDeviceUnits;
using wayland_present::Zoom;

raster::ReadOnlyView ViewOfSize(int width, int height) {
  return {nullptr, width, height, width};
}

struct LayoutCase {
  int storeWidth, storeHeight;    // game pixels
  int windowWidth, windowHeight;  // device pixels
  int scale, bufferScale;
  Layout expected;
};

TEST(WaylandLayout, AlwaysGivesTheCompositorTheDevicePixels) {
  const std::array cases{
      // S = 1 on a scale-1 output: the buffer is the window
      LayoutCase{1920, 1080, 1920, 1080, 1, 1, {true, 1920, 1080, 1}},
      // S = 1 on a scale-2 output: device pixels at buffer scale 2, still in place
      LayoutCase{1920, 1080, 1920, 1080, 1, 2, {true, 1920, 1080, 2}},
      // S = N: zoomed by the game, never by the compositor
      LayoutCase{960, 540, 1920, 1080, 2, 2, {false, 1920, 1080, 2}},
      LayoutCase{960, 540, 1920, 1080, 2, 4, {false, 1920, 1080, 4}},
      LayoutCase{960, 540, 1920, 1080, 2, 1, {false, 1920, 1080, 1}},
      LayoutCase{640, 360, 1920, 1080, 3, 2, {false, 1920, 1080, 2}},
      // a store side that is no whole number of surface units
      LayoutCase{1921, 1080, 1921, 1080, 1, 2, {false, 1921, 1080, 2}},
      // a store other than the window (a timed demo's fixed size, a leftover row)
      LayoutCase{1280, 720, 1920, 1080, 1, 1, {false, 1920, 1080, 1}},
      LayoutCase{960, 540, 1920, 1081, 2, 2, {false, 1920, 1081, 2}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(LayoutFor(ViewOfSize(c.storeWidth, c.storeHeight), c.windowWidth, c.windowHeight,
                        c.scale, c.bufferScale),
              c.expected)
        << c.storeWidth << " x " << c.storeHeight << " at " << c.scale << " in " << c.windowWidth
        << " x " << c.windowHeight << " at buffer scale " << c.bufferScale;
  }
}

TEST(WaylandLayout, RoundsFractionalSizesAsCompositorsDo) {
  struct Case {
    int units;
    std::int32_t per120;
    int devicePixels;
  };
  const std::array cases{Case{1536, 150, 1920}, Case{1280, 180, 1920}, Case{853, 180, 1280},
                         Case{855, 150, 1069},  Case{960, 240, 1920},  Case{1920, 120, 1920}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedDevicePixels(c.units, c.per120), c.devicePixels)
        << c.units << " at " << c.per120;
    EXPECT_EQ(RoundedUnits(c.devicePixels, c.per120), c.units)
        << c.devicePixels << " at " << c.per120;
  }
}

TEST(WaylandLayout, ReadsTheScaleOffAnOutputsModeAndLogicalWidth) {
  struct Case {
    int modeWidth, logicalWidth;
    std::int32_t per120;
  };
  const std::array cases{
      Case{1920, 1280, 180},  // mutter at 150 %
      Case{1290, 860, 180},   //
      Case{1920, 1536, 150},  // 125 %
      Case{2560, 1463, 210},  // mutter's nearest to 175 % that gives whole sizes
      Case{1920, 1097, 210},  //
      Case{2560, 1280, 240},  // whole scales
      Case{1280, 1280, 120},  //
      Case{1920, 0, 0},       // no logical size told
      Case{0, 1280, 0},       // no mode told
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleFromOutputSizes(c.modeWidth, c.logicalWidth), c.per120)
        << c.modeWidth << " over " << c.logicalWidth;
  }
}

TEST(WaylandLayout, ChoosesTheScaleThatTellsTheFraction) {
  struct Case {
    std::int32_t preferred, fromSizes, outputScale, chosen;
    bool viewport;
  };
  const std::array cases{
      // the compositor's preferred scale first (KWin), whatever the outputs say
      Case{150, 180, 2, 150, true},
      Case{240, 0, 2, 240, false},
      // none told: a fraction from the sizes (mutter 43 at 150 %, wl_output.scale 2)
      Case{0, 180, 2, 180, true},
      // whole from the sizes, or no sizes: the outputs' whole scale, as before
      Case{0, 240, 2, 240, false},
      Case{0, 120, 2, 240, false},
      Case{0, 0, 1, 120, false},
      Case{0, 0, 3, 360, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScale(c.preferred, c.fromSizes, c.outputScale), c.chosen)
        << c.preferred << ", " << c.fromSizes << ", " << c.outputScale;
    EXPECT_EQ(NeedsViewport(c.chosen), c.viewport) << c.chosen;
  }
}

TEST(WaylandLayout, GrowsASizeToWholeDevicePixels) {
  struct Case {
    int units;
    std::int32_t per120;
    int whole;
  };
  const std::array cases{
      Case{347, 180, 348},  // 520.5 device pixels at 1.5: one unit more
      Case{348, 180, 348},  //
      Case{347, 150, 348},  // at 1.25, a multiple of 4
      Case{345, 150, 348},  //
      Case{349, 210, 352},  // at 1.75 too
      Case{347, 120, 347},  // whole scales: any size
      Case{347, 240, 347},  //
      Case{347, 0, 347},    // no scale told
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeDeviceUnits(c.units, c.per120), c.whole) << c.units << " at " << c.per120;
  }
}

TEST(WaylandLayout, ZoomMakesBlocksAndBlackensTheRest) {
  // 3 x 2 pixels at scale 2 into 7 x 5: the blocks, then a black column and a black row.
  const std::vector<std::uint32_t> pixels{1, 2, 3, 4, 5, 6};
  std::vector<std::uint32_t> words(7 * 5, 0xDEADBEEF);
  Zoom({pixels.data(), 3, 2, 3}, words, 7, 5, 2);
  const std::vector<std::uint32_t> expected{
      1, 1, 2, 2, 3, 3, 0,  //
      1, 1, 2, 2, 3, 3, 0,  //
      4, 4, 5, 5, 6, 6, 0,  //
      4, 4, 5, 5, 6, 6, 0,  //
      0, 0, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(words, expected);
}

TEST(WaylandLayout, ZoomShowsTheTopLeftOfAnImageLargerThanTheWindow) {
  // 4 x 3 pixels, a pitch of 5, at scale 2 into 5 x 4: two by two of them fit, the odd column
  // black.
  const std::vector<std::uint32_t> pixels{1, 2, 3, 4, 99, 5, 6, 7, 8, 99, 9, 10, 11, 12, 99};
  std::vector<std::uint32_t> words(5 * 4, 0xDEADBEEF);
  Zoom({pixels.data(), 4, 3, 5}, words, 5, 4, 2);
  const std::vector<std::uint32_t> expected{
      1, 1, 2, 2, 0,  //
      1, 1, 2, 2, 0,  //
      5, 5, 6, 6, 0,  //
      5, 5, 6, 6, 0,
  };
  EXPECT_EQ(words, expected);
}

}  // namespace
