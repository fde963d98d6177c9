#include "raster.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "font.h"
#include "test_surface.h"

namespace {

std::uint32_t Apply(std::int32_t rop, std::uint32_t d, std::uint32_t s) {
  switch (rop) {
    case SRCCOPY:
      return s;
    case SRCAND:
      return d & s;
    case SRCINVERT:
      return d ^ s;
    case SRCPAINT:
      return d | s;
    case SRCERASE:
      return s & ~d & 0x00FFFFFF;
  }
  ADD_FAILURE() << "unknown rop";
  return d;
}

// The transfer worked out pixel by pixel, the slow and obvious way.
std::vector<std::uint32_t> ReferenceBlt(const TestSurface& dest, std::int32_t x, std::int32_t y,
                                        std::int32_t w, std::int32_t h, const TestSurface& src,
                                        std::int32_t sx, std::int32_t sy, std::int32_t rop) {
  std::vector<std::uint32_t> expected = dest.pixels();
  const auto dv = dest.view();
  const auto sv = src.view();
  // Walk the destination, since a request may be far larger than either surface.
  for (std::int64_t dy = 0; dy < dv.height; ++dy) {
    for (std::int64_t dx = 0; dx < dv.width; ++dx) {
      const std::int64_t i = dx - x, j = dy - y, px = sx + i, py = sy + j;
      if (i < 0 || j < 0 || i >= w || j >= h || px < 0 || py < 0 || px >= sv.width ||
          py >= sv.height) {
        continue;
      }
      auto& pixel = expected[static_cast<std::size_t>(dy * dv.width + dx)];
      pixel =
          Apply(rop, pixel, src.at(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)));
    }
  }
  return expected;
}

constexpr std::int32_t AllRops[] = {SRCCOPY, SRCAND, SRCINVERT, SRCPAINT, SRCERASE};

TEST(RasterOperations, TruthTablesOnEveryBit) {
  // The four combinations of a destination bit d and a source bit s, in every colour bit.
  const std::uint32_t d = 0x00CCCCCC;  // bits 1100 repeated
  const std::uint32_t s = 0x00AAAAAA;  // bits 1010 repeated
  struct Case {
    std::int32_t rop;
    std::uint32_t result;
  };
  const Case cases[] = {{SRCCOPY, 0x00AAAAAA},
                        {SRCAND, 0x00888888},
                        {SRCINVERT, 0x00666666},
                        {SRCPAINT, 0x00EEEEEE},
                        {SRCERASE, 0x00222222}};
  TestSurface dest(1, 1), src(1, 1);
  for (const Case& c : cases) {
    dest.at(0, 0) = d;
    src.at(0, 0) = s;
    EXPECT_EQ(BitBlt(dest.hdc(), 0, 0, 1, 1, src.hdc(), 0, 0, c.rop), 1);
    EXPECT_EQ(dest.at(0, 0), c.result) << std::hex << c.rop;
  }
}

TEST(RasterOperations, BlackAndWhiteStayExact) {
  EXPECT_EQ(raster::ToStored(0x00FFFFFF), raster::StoredWhite);
  EXPECT_EQ(raster::ToStored(0), raster::StoredBlack);
  EXPECT_EQ(raster::ToStored(0x00332211), 0x00112233u);
  TestSurface dest(1, 1), src(1, 1);
  src.at(0, 0) = raster::StoredWhite;
  BitBlt(dest.hdc(), 0, 0, 1, 1, src.hdc(), 0, 0, SRCERASE);  // white AND NOT black
  EXPECT_EQ(dest.at(0, 0), raster::StoredWhite);
  BitBlt(dest.hdc(), 0, 0, 1, 1, src.hdc(), 0, 0, SRCINVERT);
  EXPECT_EQ(dest.at(0, 0), raster::StoredBlack);
}

TEST(RasterOperations, ClippingMatchesThePixelByPixelDefinition) {
  struct Case {
    std::int32_t x, y, w, h, sx, sy;
  };
  // Rectangles past every edge of the destination and of the source, negative coordinates,
  // empty and inverted sizes, and extremes that would overflow 32-bit sums.
  const Case cases[] = {
      {0, 0, 20, 15, 0, 0},
      {-5, -3, 20, 15, 0, 0},
      {10, 8, 20, 15, 0, 0},
      {0, 0, 20, 15, -7, -2},
      {0, 0, 20, 15, 5, 4},
      {3, 2, 40, 40, -10, -10},
      {19, 14, 5, 5, 0, 0},
      {20, 15, 5, 5, 0, 0},
      {-5, -5, 5, 5, 0, 0},
      {0, 0, 5, 5, 12, 10},
      {0, 0, 0, 5, 0, 0},
      {0, 0, 5, -1, 0, 0},
      {-2147483647, 0, 5, 5, 0, 0},
      {0, 0, 2147483647, 2147483647, -2147483647, 0},
      {2147483600, 2147483600, 100, 100, 0, 0},
  };
  for (const std::int32_t rop : AllRops) {
    for (const Case& c : cases) {
      TestSurface dest(20, 15), src(12, 10);
      dest.FillPattern(1);
      src.FillPattern(2);
      const auto expected = ReferenceBlt(dest, c.x, c.y, c.w, c.h, src, c.sx, c.sy, rop);
      BitBlt(dest.hdc(), c.x, c.y, c.w, c.h, src.hdc(), c.sx, c.sy, rop);
      EXPECT_EQ(dest.pixels(), expected)
          << "rop " << std::hex << rop << std::dec << " at (" << c.x << ", " << c.y << ") size "
          << c.w << " x " << c.h << " from (" << c.sx << ", " << c.sy << ")";
    }
  }
}

TEST(RasterOperations, SourcePastItsRightEdgeLeavesThoseColumnsUnchanged) {
  TestSurface dest(32, 32), src(16, 32);
  dest.FillPattern(3);
  src.FillPattern(4);
  const auto before = dest.pixels();
  BitBlt(dest.hdc(), 0, 0, 32, 32, src.hdc(), 0, 0, SRCCOPY);
  for (std::int32_t y = 0; y < 32; ++y) {
    for (std::int32_t x = 0; x < 32; ++x) {
      const std::uint32_t expected = x < 16 ? src.at(x, y) : before[y * 32 + x];
      ASSERT_EQ(dest.at(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(RasterOperations, OverlappingTransfersWithinOneSurfaceReadBeforeWriting) {
  // Every direction of overlap, with an operation that reads the destination and one that
  // does not.
  const std::pair<std::int32_t, std::int32_t> shifts[] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                                          {3, 2}, {-3, -2}, {2, -3}, {-2, 3}};
  for (const std::int32_t rop : {SRCCOPY, SRCINVERT}) {
    for (const auto& [dx, dy] : shifts) {
      TestSurface surface(16, 12), snapshot(16, 12);
      surface.FillPattern(5);
      BitBlt(snapshot.hdc(), 0, 0, 16, 12, surface.hdc(), 0, 0, SRCCOPY);
      const auto expected = ReferenceBlt(surface, 4 + dx, 4 + dy, 8, 6, snapshot, 4, 4, rop);
      BitBlt(surface.hdc(), 4 + dx, 4 + dy, 8, 6, surface.hdc(), 4, 4, rop);
      EXPECT_EQ(surface.pixels(), expected) << "shift " << dx << ", " << dy;
    }
  }
}

TEST(RasterSurfaces, MissingOrUnknownHandlesDoNothing) {
  TestSurface surface(4, 4);
  surface.FillPattern(6);
  const auto before = surface.pixels();
  const std::int32_t unknown = 0x7FFFFFF0;
  EXPECT_EQ(BitBlt(surface.hdc(), 0, 0, 4, 4, 0, 0, 0, SRCCOPY), 0);
  EXPECT_EQ(BitBlt(surface.hdc(), 0, 0, 4, 4, unknown, 0, 0, SRCCOPY), 0);
  EXPECT_EQ(BitBlt(0, 0, 0, 4, 4, surface.hdc(), 0, 0, SRCCOPY), 0);
  EXPECT_EQ(BitBlt(surface.hdc(), 0, 0, 4, 4, surface.hdc(), 1, 1, 0x12345678), 0);
  EXPECT_EQ(SetPixel(0, 0, 0, 0xFFFFFF), -1);
  EXPECT_EQ(TextOutA(0, 0, 0, "FPS", 3), 0);
  EXPECT_EQ(DeleteDC(0), 0);
  EXPECT_EQ(DeleteObject(unknown), 0);
  EXPECT_EQ(SelectObject(0, 0), 0);
  EXPECT_EQ(CreateCompatibleDC(unknown), 0);
  EXPECT_EQ(CreateCompatibleBitmap(0, 4, 4), 0);
  EXPECT_EQ(surface.pixels(), before);
}

TEST(RasterSurfaces, StoresComeClearedAndAreReleasedWithTheirSurface) {
  const std::size_t live = raster::LiveObjects();
  {
    TestSurface surface(3, 2);
    EXPECT_EQ(surface.pixels(), std::vector<std::uint32_t>(6, raster::StoredBlack));
    EXPECT_EQ(raster::LiveObjects(), live + 2);
  }
  EXPECT_EQ(raster::LiveObjects(), live);

  const std::int32_t hdc = CreateCompatibleDC(0);
  const std::int32_t first = CreateCompatibleBitmap(hdc, 2, 2);
  const std::int32_t second = CreateCompatibleBitmap(hdc, 2, 2);
  EXPECT_EQ(SelectObject(hdc, first), 0);
  EXPECT_EQ(DeleteObject(first), 0) << "a store in use is not released";
  EXPECT_EQ(SelectObject(hdc, second), first);
  EXPECT_EQ(DeleteObject(first), 1);
  EXPECT_EQ(DeleteDC(hdc), 1);
  EXPECT_EQ(DeleteDC(hdc), 0) << "a released handle stays unknown";
  EXPECT_EQ(raster::LiveObjects(), live);
}

TEST(RasterSurfaces, SizesThatCannotBeStoredAreRefused) {
  const std::int32_t hdc = CreateCompatibleDC(0);
  EXPECT_EQ(CreateCompatibleBitmap(hdc, 0, 10), 0);
  EXPECT_EQ(CreateCompatibleBitmap(hdc, -1, 10), 0);
  EXPECT_EQ(CreateCompatibleBitmap(hdc, 2147483647, 2147483647), 0);
  DeleteDC(hdc);
}

TEST(RasterPixels, SetPixelTakesBgrColoursAndStaysInside) {
  TestSurface surface(4, 3);
  EXPECT_EQ(SetPixel(surface.hdc(), 1, 2, 0x00332211), 0x00332211);
  EXPECT_EQ(surface.at(1, 2), 0x00112233u);
  const auto before = surface.pixels();
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-2147483647 - 1, 0}}) {
    EXPECT_EQ(SetPixel(surface.hdc(), x, y, 0x00FFFFFF), -1) << x << ", " << y;
  }
  EXPECT_EQ(surface.pixels(), before);
}

TEST(RasterText, GlyphsDrawInTheTextColourOverAnUntouchedBackground) {
  TestSurface surface(3 * font::GlyphWidth, font::GlyphHeight + 2);
  surface.FillPattern(7);
  const auto before = surface.pixels();
  raster::SetTextColor(surface.hdc(), 0x0000FF00);  // green
  EXPECT_EQ(TextOutA(surface.hdc(), 1, 1, "F8", 2), 1);
  for (std::int32_t y = 0; y < surface.view().height; ++y) {
    for (std::int32_t x = 0; x < surface.view().width; ++x) {
      const std::int32_t gx = x - 1, gy = y - 1, index = gx / font::GlyphWidth;
      bool ink = false;
      if (gx >= 0 && gy >= 0 && gy < font::GlyphHeight && index < 2) {
        const auto& glyph = font::GlyphOf("F8"[index]);
        ink = (glyph[gy] & (0x80u >> (gx % font::GlyphWidth))) != 0;
      }
      const std::uint32_t expected = ink ? 0x0000FF00u : before[y * surface.view().width + x];
      ASSERT_EQ(surface.at(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(RasterText, CountLimitsTheCharactersAndEdgesClip) {
  TestSurface full(10 * font::GlyphWidth, font::GlyphHeight),
      limited(10 * font::GlyphWidth, font::GlyphHeight);
  raster::SetTextColor(full.hdc(), 0x00FFFFFF);
  raster::SetTextColor(limited.hdc(), 0x00FFFFFF);
  TextOutA(full.hdc(), 0, 0, "FPS: 123", 8);
  TextOutA(limited.hdc(), 0, 0, "FPS: 1234", 8);
  EXPECT_EQ(limited.pixels(), full.pixels());

  TestSurface blank(10 * font::GlyphWidth, font::GlyphHeight);
  TextOutA(blank.hdc(), 0, 0, "FPS", 0);
  TextOutA(blank.hdc(), 0, 0, "FPS", -5);
  TextOutA(blank.hdc(), -2147483647, -2147483647, "FPS", 3);
  TextOutA(blank.hdc(), 2147483647, 0, "FPS", 3);
  EXPECT_EQ(blank.pixels(), std::vector<std::uint32_t>(blank.pixels().size(), 0));
}

TEST(RasterStores, ResizingKeepsTheTopLeftAndFillsTheRest) {
  const std::int32_t hdc = CreateCompatibleDC(0);
  const std::int32_t store = raster::CreateBitmapFrom(2, 2, {1, 2, 3, 4});
  SelectObject(hdc, store);
  raster::ResizeBitmap(store, 3, 1, 9);
  raster::PixelView view = raster::View(hdc);
  ASSERT_EQ(view.width, 3);
  ASSERT_EQ(view.height, 1);
  EXPECT_EQ(std::vector<std::uint32_t>(view.pixels, view.pixels + 3),
            (std::vector<std::uint32_t>{1, 2, 9}));
  raster::ResizeBitmap(store, 0, 0, 9);
  EXPECT_EQ(raster::View(hdc).width, 0);
  TestSurface other(2, 2);
  EXPECT_EQ(BitBlt(hdc, 0, 0, 2, 2, other.hdc(), 0, 0, SRCCOPY), 1) << "an empty store clips all";
  DeleteDC(hdc);
}

TEST(RasterStores, PlacedPixelsLiveInTheLentMemoryUntilMovedBack) {
  const std::int32_t hdc = CreateCompatibleDC(0);
  const std::int32_t store = raster::CreateBitmapFrom(3, 2, {1, 2, 3, 4, 5, 6});
  SelectObject(hdc, store);
  std::vector<std::uint32_t> lent(6, 0xDEAD);
  ASSERT_TRUE(raster::PlacePixels(hdc, lent));
  EXPECT_EQ(lent, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6})) << "the pixels move along";
  EXPECT_EQ(raster::ReadView(hdc).pixels, lent.data());
  SetPixel(hdc, 1, 1, 0x0000FF);
  EXPECT_EQ(lent[4], 0xFF0000u) << "writes land in the lent memory";

  ASSERT_TRUE(raster::PlacePixels(hdc, {}));
  EXPECT_NE(raster::ReadView(hdc).pixels, lent.data());
  EXPECT_EQ(SurfacePixels(hdc), (std::vector<std::uint32_t>{1, 2, 3, 4, 0xFF0000, 6}));
  SetPixel(hdc, 0, 0, 0);
  EXPECT_EQ(lent[0], 1u) << "moved back, the lent memory is left alone";

  ASSERT_TRUE(raster::PlacePixels(hdc, lent));
  raster::ResizeBitmap(store, 2, 1, 9);
  EXPECT_NE(raster::ReadView(hdc).pixels, lent.data()) << "a resize moves them back too";
  EXPECT_EQ(SurfacePixels(hdc), (std::vector<std::uint32_t>{0, 2}));
  DeleteDC(hdc);
}

int writesAnnounced = 0;
void CountWrite() {
  ++writesAnnounced;
}

TEST(RasterStores, PlacedPixelsAnnounceEachWriteBeforeItHappens) {
  TestSurface placed(4, 4, 3);
  TestSurface other(4, 4, 4);
  std::vector<std::uint32_t> lent(16);
  ASSERT_TRUE(raster::PlacePixels(placed.hdc(), lent, CountWrite));
  const std::int32_t hdc = placed.hdc();
  struct Case {
    const char* what;
    void (*act)(std::int32_t hdc, std::int32_t other);
    int announced;
  };
  const Case cases[] = {
      {"BitBlt into it", [](auto h, auto o) { BitBlt(h, 1, 1, 2, 2, o, 0, 0, SRCINVERT); }, 1},
      {"whole copy into it", [](auto h, auto o) { BitBlt(h, 0, 0, 4, 4, o, 0, 0, SRCCOPY); }, 1},
      {"SetPixel", [](auto h, auto) { SetPixel(h, 3, 3, 0xFF); }, 1},
      {"TextOutA", [](auto h, auto) { TextOutA(h, 0, 0, "A", 1); }, 1},
      {"BitBlt out of it", [](auto h, auto o) { BitBlt(o, 0, 0, 4, 4, h, 0, 0, SRCCOPY); }, 0},
      {"BitBlt clipped away", [](auto h, auto o) { BitBlt(h, 9, 9, 2, 2, o, 0, 0, SRCCOPY); }, 0},
      {"SetPixel outside", [](auto h, auto) { SetPixel(h, 4, 0, 0xFF); }, 0},
      {"ReadView", [](auto h, auto) { raster::ReadView(h); }, 0},
      {"View", [](auto h, auto) { raster::View(h); }, 1},
  };
  for (const Case& c : cases) {
    writesAnnounced = 0;
    c.act(hdc, other.hdc());
    EXPECT_EQ(writesAnnounced, c.announced) << c.what;
  }
  ASSERT_TRUE(raster::PlacePixels(hdc, {}));
  writesAnnounced = 0;
  SetPixel(hdc, 0, 0, 0xFF);
  EXPECT_EQ(writesAnnounced, 0) << "moved back, the store announces nothing";
}

// A lender that moves the pixels into the other of two buffers before each write, as a window
// does when the one it showed is still on screen.
std::int32_t movingHost = 0;
std::array<std::vector<std::uint32_t>, 2> movingBuffers;
std::size_t movingCurrent = 0;
void MoveToOtherBuffer() {
  movingCurrent = 1 - movingCurrent;
  raster::PlacePixels(movingHost, movingBuffers[movingCurrent], MoveToOtherBuffer);
}

TEST(RasterStores, AWriteLandsWhereTheLenderMovedThePixelsBeforeIt) {
  struct Case {
    const char* what;
    void (*act)(std::int32_t hdc, std::int32_t other);
  };
  const Case cases[] = {
      {"BitBlt into it", [](auto h, auto o) { BitBlt(h, 1, 1, 2, 2, o, 0, 0, SRCINVERT); }},
      {"BitBlt within it", [](auto h, auto) { BitBlt(h, 1, 0, 3, 4, h, 0, 0, SRCCOPY); }},
      {"whole copy into it", [](auto h, auto o) { BitBlt(h, 0, 0, 4, 4, o, 0, 0, SRCCOPY); }},
      {"SetPixel", [](auto h, auto) { SetPixel(h, 3, 3, 0xFF); }},
      {"TextOutA", [](auto h, auto) { TextOutA(h, 0, 0, "A", 1); }},
  };
  for (const Case& c : cases) {
    TestSurface other(4, 4, 4);
    TestSurface expected(4, 4, 3);
    c.act(expected.hdc(), other.hdc());
    TestSurface placed(4, 4, 3);
    const std::vector<std::uint32_t> before = SurfacePixels(placed.hdc());
    movingHost = placed.hdc();
    movingBuffers = {std::vector<std::uint32_t>(16), std::vector<std::uint32_t>(16)};
    movingCurrent = 0;
    ASSERT_TRUE(raster::PlacePixels(placed.hdc(), movingBuffers[0], MoveToOtherBuffer));
    c.act(placed.hdc(), other.hdc());
    EXPECT_EQ(movingCurrent, 1u) << c.what;
    EXPECT_EQ(SurfacePixels(placed.hdc()), SurfacePixels(expected.hdc())) << c.what;
    EXPECT_EQ(movingBuffers[0], before) << c.what << ": the memory left behind was written";
    ASSERT_TRUE(raster::PlacePixels(placed.hdc(), {}));
  }
}

TEST(RasterStores, PlacingIsRefusedForMemoryOfAnotherSizeOrNoStore) {
  TestSurface surface(3, 2, 5);
  const std::vector<std::uint32_t> before = surface.pixels();
  for (const std::size_t size : {std::size_t{5}, std::size_t{7}}) {
    std::vector<std::uint32_t> lent(size);
    EXPECT_FALSE(raster::PlacePixels(surface.hdc(), lent)) << size << " words";
  }
  EXPECT_EQ(surface.pixels(), before);
  std::vector<std::uint32_t> lent(6);
  const std::int32_t bare = CreateCompatibleDC(0);
  for (const std::int32_t hdc : {0, 12345, bare}) {
    EXPECT_FALSE(raster::PlacePixels(hdc, lent)) << "surface " << hdc;
  }
  DeleteDC(bare);
}

TEST(ChangeTracking, PlacedStoresRestoreInPartAsBefore) {
  TestSurface source(4, 4, 11);
  TestSurface copy(4, 4, 12);
  std::vector<std::uint32_t> lent(16);
  ASSERT_TRUE(raster::PlacePixels(copy.hdc(), lent));
  BitBlt(copy.hdc(), 0, 0, 4, 4, source.hdc(), 0, 0, SRCCOPY);
  SetPixel(copy.hdc(), 2, 2, 0x123456);
  const std::uint64_t before = raster::CopiesRestoredInPart();
  BitBlt(copy.hdc(), 0, 0, 4, 4, source.hdc(), 0, 0, SRCCOPY);
  EXPECT_EQ(raster::CopiesRestoredInPart(), before + 1);
  EXPECT_EQ(lent, source.pixels());
  raster::PlacePixels(copy.hdc(), {});
}

}  // namespace
