// Change tracking must never show: a whole-surface copy restored from its changed rectangles
// leaves exactly what a full copy would, for every kind of write, and the game draws the same
// frames with tracking off and on.
#include <functional>
#include <string_view>
#include <vector>

#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "raster.h"
#include "subMain.h"
#include "test_surface.h"

namespace {

constexpr std::int32_t Width = 64;
constexpr std::int32_t Height = 48;

// A surface with its own store, released at the end of the test.
// A surface of the test's size, filled with the seed's pattern.
struct Surface : TestSurface {
  explicit Surface(std::uint32_t seed) : TestSurface(Width, Height, seed) {}
};

void CopyWhole(std::int32_t dest, std::int32_t src) {
  BitBlt(dest, 0, 0, Width, Height, src, 0, 0, SRCCOPY);
}

// The surfaces a case works on: the backdrop, the frame copied from it, and a third image.
struct Scene {
  const Surface& backdrop;
  const Surface& frame;
  const Surface& other;
};

struct Case {
  const char* name;
  std::function<void(const Scene&)> change;  // runs between two whole copies
};

const Case Cases[] = {
    {"nothing", [](const Scene&) {}},
    {"every raster operation",
     [](const Scene& s) {
       for (const std::int32_t rop : {SRCCOPY, SRCAND, SRCINVERT, SRCPAINT, SRCERASE}) {
         BitBlt(s.frame.hdc(), 5 + rop % 7, 9, 20, 11, s.other.hdc(), 3, 1, rop);
       }
     }},
    {"transfers clipped at every edge",
     [](const Scene& s) {
       BitBlt(s.frame.hdc(), -10, -6, 32, 32, s.other.hdc(), 0, 0, SRCINVERT);
       BitBlt(s.frame.hdc(), Width - 8, Height - 4, 32, 32, s.other.hdc(), 0, 0, SRCPAINT);
     }},
    {"within the frame itself",
     [](const Scene& s) { BitBlt(s.frame.hdc(), 3, 2, 30, 30, s.frame.hdc(), 0, 0, SRCCOPY); }},
    {"single pixels, some outside",
     [](const Scene& s) {
       for (std::int32_t i = -2; i < 12; ++i) {
         SetPixel(s.frame.hdc(), i * 5, i * 4, 0x00FFFFFF);
       }
     }},
    {"text",
     [](const Scene& s) {
       raster::SetTextColor(s.frame.hdc(), 0x0000FF00);
       TextOutA(s.frame.hdc(), Width - 20, -3, "FPS: 42", 7);
     }},
    {"more rectangles than are remembered",
     [](const Scene& s) {
       for (std::int32_t i = 0; i < 40; ++i) {
         SetPixel(s.frame.hdc(), i, (i * 7) % Height, 0x00123456);
       }
     }},
    {"the backdrop repainted",
     [](const Scene& s) {
       SetPixel(s.frame.hdc(), 1, 1, 0);
       BitBlt(s.backdrop.hdc(), 30, 20, 8, 8, s.other.hdc(), 0, 0, SRCCOPY);
     }},
    {"the frame filled from another source",
     [](const Scene& s) {
       CopyWhole(s.frame.hdc(), s.other.hdc());
       SetPixel(s.frame.hdc(), 2, 2, 0);
     }},
    {"a store selected into the backdrop",
     [](const Scene& s) {
       std::vector<std::uint32_t> grey(Width * Height, 0x00808080);
       const std::int32_t store = raster::CreateBitmapFrom(Width, Height, std::move(grey));
       DeleteObject(SelectObject(s.backdrop.hdc(), store));
     }},
    {"the frame resized and back",
     [](const Scene& s) {
       const std::int32_t store = SelectObject(s.frame.hdc(), raster::CreateBitmapFrom(0, 0, {}));
       raster::ResizeBitmap(store, 10, 10, 0);
       raster::ResizeBitmap(store, Width, Height, 0x00ABCDEF);
       DeleteObject(SelectObject(s.frame.hdc(), store));
     }},
    {"written through a view of the frame, after a later copy",
     [](const Scene& s) {
       const raster::PixelView view = raster::View(s.frame.hdc());
       CopyWhole(s.frame.hdc(), s.backdrop.hdc());
       view.pixels[view.pitch * 7 + 3] = 0x00FEDCBA;
     }},
    {"written through a view of the backdrop, after a later copy",
     [](const Scene& s) {
       const raster::PixelView view = raster::View(s.backdrop.hdc());
       CopyWhole(s.frame.hdc(), s.backdrop.hdc());
       view.pixels[view.pitch * 7 + 3] = 0x00FEDCBA;
     }},
};

TEST(ChangeTracking, AWholeCopyAlwaysLeavesTheSource) {
  for (const Case& c : Cases) {
    const Surface backdrop(1), frame(2), other(3);
    CopyWhole(frame.hdc(), backdrop.hdc());
    c.change({backdrop, frame, other});
    CopyWhole(frame.hdc(), backdrop.hdc());
    EXPECT_EQ(SurfacePixels(frame.hdc()), SurfacePixels(backdrop.hdc())) << c.name;
  }
}

TEST(ChangeTracking, AnUnchangedSourceIsRestoredInPart) {
  const Surface backdrop(1), frame(2), other(3);
  CopyWhole(frame.hdc(), backdrop.hdc());
  const std::uint64_t before = raster::CopiesRestoredInPart();
  BitBlt(frame.hdc(), 4, 4, 32, 32, other.hdc(), 0, 0, SRCAND);
  CopyWhole(frame.hdc(), backdrop.hdc());
  EXPECT_EQ(raster::CopiesRestoredInPart(), before + 1);
  SetPixel(backdrop.hdc(), 0, 0, 0);
  CopyWhole(frame.hdc(), backdrop.hdc());
  EXPECT_EQ(raster::CopiesRestoredInPart(), before + 1) << "a changed source is copied whole";
}

class ChangeTrackingGame : public GameTest {
 protected:
  void TearDown() override {
    raster::SetChangeTracking(true);
    GameTest::TearDown();
  }

  // A digest of the drawing area after every pass, and of the whole frame after every
  // tenth, of a script that moves, turns, resizes (repainting the backdrop) and counts frames
  // per second.
  std::vector<std::size_t> RunScript(bool tracking) {
    GameTest::TearDown();
    GameTest::SetUp();
    raster::SetChangeTracking(tracking);
    headless::SetTickStep(9);
    StartGame(1280, 1024);
    std::vector<std::size_t> shots;
    const auto passes = [&](int count) {
      for (int i = 0; i < count; ++i) {
        MainLoopPass();
        shots.push_back(Digest(picMain.hDC()));
        if (shots.size() % 10 == 0) {
          shots.push_back(Digest(FrameDC));
        }
      }
    };
    constexpr std::int16_t KeyE = 69, KeyS = 83, KeyF = 70, KeyD = 68;
    headless::QueueKeyDown(KeyE);
    passes(20);
    headless::QueueMouseMove(1000, 300);
    passes(10);
    headless::QueueKeyUp(KeyE);
    headless::QueueKeyDown(KeyS);
    passes(15);
    headless::QueueResize(1024, 768);
    passes(10);
    headless::QueueKeyDown(KeyF);
    headless::QueueMouseMove(100, 300);
    passes(15);
    headless::QueueKeyUp(KeyF);
    headless::QueueKeyDown(KeyD);
    headless::QueueResize(1600, 1200);
    passes(10);
    return shots;
  }

  // Stores are packed, so a view's pixels lie in one run.
  static std::size_t Digest(std::int32_t hdc) {
    const raster::ReadOnlyView view = raster::ReadView(hdc);
    const auto bytes = static_cast<std::size_t>(view.pitch) * view.height * sizeof(std::uint32_t);
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(view.pixels), bytes));
  }
};

TEST_F(ChangeTrackingGame, EveryFrameIsTheSameWithTrackingOffAndOn) {
  const std::vector<std::size_t> off = RunScript(false);
  const std::uint64_t before = raster::CopiesRestoredInPart();
  const std::vector<std::size_t> on = RunScript(true);
  EXPECT_GT(raster::CopiesRestoredInPart(), before + 60) << "most frames restore in part";
  ASSERT_EQ(on.size(), off.size());
  for (std::size_t i = 0; i < on.size(); ++i) {
    EXPECT_EQ(on[i], off[i]) << "shot " << i;
  }
}

}  // namespace
