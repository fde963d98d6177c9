// Our raster layer against the system's GDI: the same transfers and pixels drawn by both must
// leave the same bits. Built for Windows only; under Wine this checks us against Wine's GDI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "gdi_reference.h"
#include "raster.h"
#include "test_surface.h"

namespace {

constexpr std::int32_t AllRops[] = {SRCCOPY, SRCAND, SRCINVERT, SRCPAINT, SRCERASE};

// One picture twice: in one of our surfaces and in a GDI DIB section, starting alike.
struct Twin {
  Twin(std::int32_t width, std::int32_t height, std::uint32_t seed)
      : ours(width, height, seed), gdi(width, height) {
    const std::vector<std::uint32_t> start = ours.pixels();
    std::ranges::copy(start, gdi.Pixels().begin());
  }
  // Every pixel where the two differ, as "(x, y) ours 0x.. gdi 0x..", the first few only.
  std::string Differences() {
    const std::vector<std::uint32_t> mine = ours.pixels();
    const std::span<std::uint32_t> theirs = gdi.Pixels();
    const std::int32_t width = raster::ReadView(ours.hdc()).width;
    std::string found;
    std::int32_t shown = 0;
    for (std::size_t i = 0; i < mine.size() && shown < 5; ++i) {
      if (mine[i] != theirs[i]) {
        char line[80];
        std::snprintf(line, sizeof line, " (%d, %d) ours 0x%08x gdi 0x%08x",
                      static_cast<int>(i % width), static_cast<int>(i / width), mine[i], theirs[i]);
        found += line;
        ++shown;
      }
    }
    return found;
  }

  TestSurface ours;
  gdi_reference::Surface gdi;
};

struct Transfer {
  std::int32_t x, y, width, height, sourceX, sourceY;
};

// Draws one transfer on both and says where they part, if they do.
void ExpectSameTransfer(Twin& dest, Twin& source, const Transfer& t, std::int32_t rop) {
  const bool ours = BitBlt(dest.ours.hdc(), t.x, t.y, t.width, t.height, source.ours.hdc(),
                           t.sourceX, t.sourceY, rop) != 0;
  const bool gdi = dest.gdi.Transfer(t.x, t.y, t.width, t.height, source.gdi, t.sourceX, t.sourceY,
                                     static_cast<std::uint32_t>(rop));
  EXPECT_EQ(ours, gdi);
  const std::string differences = dest.Differences();
  EXPECT_EQ(differences, "") << "rop 0x" << std::hex << rop << std::dec << " to (" << t.x << ", "
                             << t.y << ") " << t.width << " x " << t.height << " from ("
                             << t.sourceX << ", " << t.sourceY << ")";
}

// Random transfers reaching past every edge, from far outside to well inside.
Transfer RandomTransfer(std::mt19937& random) {
  std::uniform_int_distribution<std::int32_t> place(-24, 40);
  std::uniform_int_distribution<std::int32_t> side(0, 40);
  return {place(random), place(random), side(random), side(random), place(random), place(random)};
}

TEST(GdiReference, RandomTransfersBetweenSurfacesMatch) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int32_t> side(1, 33);
  for (const std::int32_t rop : AllRops) {
    for (int round = 0; round < 20; ++round) {
      Twin dest(side(random), side(random), random());
      Twin source(side(random), side(random), random());
      for (int i = 0; i < 20; ++i) {
        ExpectSameTransfer(dest, source, RandomTransfer(random), rop);
      }
    }
  }
}

TEST(GdiReference, RandomTransfersWithinOneSurfaceMatch) {
  std::mt19937 random(12);
  std::uniform_int_distribution<std::int32_t> side(1, 33);
  for (const std::int32_t rop : AllRops) {
    for (int round = 0; round < 20; ++round) {
      Twin both(side(random), side(random), random());
      for (int i = 0; i < 20; ++i) {
        ExpectSameTransfer(both, both, RandomTransfer(random), rop);
      }
    }
  }
}

TEST(GdiReference, TransfersPastEachEdgeMatch) {
  // A 20 x 16 destination and a 24 x 12 source; each case passes one edge, by the names.
  const Transfer cases[] = {
      {-5, 2, 10, 6, 3, 3},            // destination's left edge
      {2, -5, 10, 8, 3, 3},            // destination's top edge
      {15, 2, 10, 6, 3, 3},            // destination's right edge
      {2, 13, 10, 6, 3, 3},            // destination's bottom edge
      {2, 2, 10, 6, -4, 3},            // source's left edge
      {2, 2, 10, 6, 3, -4},            // source's top edge
      {0, 0, 16, 6, 24, 3},            // source's right edge, all 16 columns past it
      {2, 2, 10, 6, 20, 3},            // source's right edge, partly
      {2, 2, 10, 6, 3, 9},             // source's bottom edge
      {-30, -30, 100, 100, -40, -40},  // past every edge of both
      {-3, -3, 26, 22, -2, -1},        // both, from the top-left corner
      {20, 0, 5, 5, 0, 0},             // wholly right of the destination
      {0, 0, 5, 5, 0, 12},             // wholly below the source
      {4, 4, 0, 5, 0, 0},              // no width
  };
  for (const std::int32_t rop : AllRops) {
    for (const Transfer& t : cases) {
      Twin dest(20, 16, 1);
      Twin source(24, 12, 2);
      ExpectSameTransfer(dest, source, t, rop);
    }
  }
}

TEST(GdiReference, OverlappingTransfersInOneSurfaceMatch) {
  // Shifted by one pixel in each of the eight directions, and by most of the surface.
  const Transfer cases[] = {
      {1, 0, 20, 14, 0, 0},   {0, 1, 20, 14, 0, 0},   {1, 1, 20, 14, 0, 0}, {0, 0, 20, 14, 1, 0},
      {0, 0, 20, 14, 0, 1},   {0, 0, 20, 14, 1, 1},   {1, 0, 20, 14, 0, 1}, {0, 1, 20, 14, 1, 0},
      {-2, -3, 20, 16, 3, 2}, {5, 4, 20, 16, -1, -2}, {2, 2, 16, 12, 2, 2},
  };
  for (const std::int32_t rop : AllRops) {
    for (const Transfer& t : cases) {
      Twin both(21, 15, 3);
      ExpectSameTransfer(both, both, t, rop);
    }
  }
}

TEST(GdiReference, SetPixelMatchesInsideAndOutside) {
  std::mt19937 random(13);
  std::uniform_int_distribution<std::int32_t> place(-3, 12);
  constexpr std::int32_t width = 9;
  constexpr std::int32_t height = 7;
  Twin twin(width, height, 4);
  for (int i = 0; i < 400; ++i) {
    const std::int32_t x = place(random);
    const std::int32_t y = place(random);
    const std::uint32_t colour = random() & 0x00FFFFFF;
    const std::int32_t ours = SetPixel(twin.ours.hdc(), x, y, static_cast<std::int32_t>(colour));
    const std::int32_t gdi = twin.gdi.Colour(x, y, colour);
    // Outside the surface Windows documents a failure, -1; Wine's GDI returns the colour
    // there, so only our result is held to the documented one.
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    EXPECT_EQ(ours, inside ? gdi : -1)
        << "(" << x << ", " << y << ") colour 0x" << std::hex << colour;
  }
  EXPECT_EQ(twin.Differences(), "");
}

}  // namespace
