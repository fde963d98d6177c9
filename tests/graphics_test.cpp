// The surfaces and the pictures loaded into them: sizes, first content, independent copies,
// where the pictures are read from, what a missing or broken picture does, and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bmp.h"
#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "platform.h"
#include "raster.h"
#include "subMain.h"
#include "subMap.h"
#include "test_surface.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 4> ImageFiles{"Player_Mask.bmp", "Player.bmp", "BallMap.bmp",
                                                "TestTile.bmp"};

// Every off-screen surface the game makes: two map-sized ones and twelve loaded pictures,
// each a surface with its own pixel store.
constexpr std::size_t OwnSurfaces = 14;
constexpr std::size_t ObjectsPerSurface = 2;

bool AllBlack(std::int32_t hdc) {
  for (const std::uint32_t pixel : SurfacePixels(hdc)) {
    if (pixel != raster::StoredBlack) {
      return false;
    }
  }
  return true;
}

std::vector<std::uint32_t> DecodedFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return bmp::Decode(bytes).pixels;
}

// The folder holding the game's own pictures, beside the test executable.
fs::path ShippedImages() {
  return fs::path(App.Path()) / "images";
}

// A program folder of its own, with a space and non-ASCII letters in its name and a copy of
// the pictures in its "images" folder; removed with everything in it at the end.
class ProgramFolder {
 public:
  ProgramFolder() {
    // Parameterised tests have a '/' in their names; the random part keeps runs of the same
    // test from other builds apart.
    std::string name = std::string("Quorvel Prüfung ✓ ") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + " " +
                       std::to_string(std::random_device{}());
    std::replace(name.begin(), name.end(), '/', ' ');
    root_ = fs::temp_directory_path() / fs::path(std::u8string(name.begin(), name.end()));
    fs::remove_all(root_);
    fs::create_directories(images());
    for (const char* file : ImageFiles) {
      fs::copy_file(source_ / file, images() / file);
    }
  }
  ~ProgramFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  // The folder as App.Path reports it: UTF-8, no trailing separator.
  std::string path() const {
    const std::u8string utf8 = root_.u8string();
    return {utf8.begin(), utf8.end()};
  }
  fs::path images() const { return root_ / "images"; }
  std::string imagePath(const std::string& file) const {
    return path() + PathSeparator + "images" + PathSeparator + file;
  }

 private:
  fs::path source_ = ShippedImages();
  fs::path root_;
};

class GraphicsTest : public GameTest {};

TEST_F(GraphicsTest, MapSurfacesHaveThePlayfieldsSizeAndStartBlack) {
  StartGame(1280, 1024);
  // FrameDC is untouched until the first frame; MapDC already carries the backdrop.
  for (const std::int32_t surface : {MapDC, FrameDC}) {
    EXPECT_EQ(raster::ReadView(surface).width, 2400);
    EXPECT_EQ(raster::ReadView(surface).height, 2400);
  }
  EXPECT_TRUE(AllBlack(FrameDC));

  const std::int32_t fresh = CreateMapDC();
  EXPECT_EQ(raster::ReadView(fresh).width, 2400);
  EXPECT_TRUE(AllBlack(fresh));
  DeleteDC(fresh);
}

TEST_F(GraphicsTest, MapSurfaceFollowsThePlayfieldsSizeInTiles) {
  MapWidth = 10;
  MapHeight = 3;
  const std::int32_t surface = CreateMapDC();
  EXPECT_EQ(raster::ReadView(surface).width, 320);
  EXPECT_EQ(raster::ReadView(surface).height, 96);
  EXPECT_TRUE(AllBlack(surface));
  DeleteDC(surface);
}

TEST_F(GraphicsTest, PicturesHoldTheirFilesPixels) {
  StartGame();
  const fs::path images = ShippedImages();
  EXPECT_EQ(SurfacePixels(PlayerMaskDC), DecodedFile(images / "Player_Mask.bmp"));
  EXPECT_EQ(SurfacePixels(PlayerDC), DecodedFile(images / "Player.bmp"));
  EXPECT_EQ(SurfacePixels(TileDC), DecodedFile(images / "TestTile.bmp"));
  EXPECT_EQ(SurfacePixels(BallMapDCs[0]), DecodedFile(images / "BallMap.bmp"));
  EXPECT_EQ(raster::ReadView(TileDC).width, 320);
  EXPECT_EQ(raster::ReadView(TileDC).height, 32);
}

TEST_F(GraphicsTest, ScratchSurfaceIsAnIndependentCopyOfTheMask) {
  StartGame();
  ASSERT_NE(SpriteDC, PlayerMaskDC);
  const std::vector<std::uint32_t> mask = SurfacePixels(PlayerMaskDC);
  EXPECT_EQ(SurfacePixels(SpriteDC), mask);

  headless::QueueKeyDown(70);  // F: the ball rolls, so the texture window moves
  for (int pass = 0; pass < 5; ++pass) {
    MainLoopPass();
  }
  EXPECT_NE(SurfacePixels(SpriteDC), mask) << "no frame was composed in the scratch surface";
  EXPECT_EQ(SurfacePixels(PlayerMaskDC), mask);
}

TEST_F(GraphicsTest, BallTexturesAreEightIndependentCopies) {
  StartGame();
  const std::vector<std::uint32_t> texture = SurfacePixels(BallMapDCs[0]);
  ASSERT_FALSE(texture.empty());
  for (std::size_t i = 0; i < BallMapDCs.size(); ++i) {
    ASSERT_NE(BallMapDCs[i], 0) << "entry " << i;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(BallMapDCs[i], BallMapDCs[j]) << "entries " << j << " and " << i;
    }
    EXPECT_EQ(SurfacePixels(BallMapDCs[i]), texture) << "entry " << i;
  }

  const raster::ReadOnlyView view = raster::ReadView(BallMapDCs[3]);
  BitBlt(BallMapDCs[3], 0, 0, view.width, view.height, BallMapDCs[3], 0, 0, SRCINVERT);
  ASSERT_TRUE(AllBlack(BallMapDCs[3]));
  for (std::size_t i = 0; i < BallMapDCs.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(SurfacePixels(BallMapDCs[i]), texture) << "entry " << i;
    }
  }
}

TEST_F(GraphicsTest, DisplaySurfaceIsThePictureBoxImage) {
  StartGame();
  EXPECT_NE(ScreenDC, 0);
  EXPECT_EQ(ScreenDC, picMain.hDC());
}

TEST_F(GraphicsTest, PicturesAreReadFromTheImagesFolderOfTheProgramFolder) {
  ProgramFolder folder;
  // A tile strip of one colour that only this folder holds.
  const bmp::Image strip{320, 32, std::vector<std::uint32_t>(320 * 32, 0x00123456)};
  const std::vector<std::uint8_t> bytes = bmp::Encode24(strip);
  std::ofstream(folder.images() / "TestTile.bmp", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  headless::SetAppPath(folder.path());

  ASSERT_NO_THROW(StartGame());
  EXPECT_EQ(SurfacePixels(TileDC), strip.pixels);
  EXPECT_EQ(SurfacePixels(PlayerDC), DecodedFile(folder.images() / "Player.bmp"));
  EXPECT_NE(BallMapDCs[7], 0);
}

// Starts the game and returns the fatal report's text, or "" when start-up succeeds.
std::string StartUpFailure() {
  try {
    StartUp();
  } catch (const headless::Fatal& fatal) {
    return fatal.what();
  }
  return "";
}

TEST_F(GraphicsTest, MissingBallTextureStopsStartUpAfterTheTiles) {
  ProgramFolder folder;
  fs::remove(folder.images() / "BallMap.bmp");
  headless::SetAppPath(folder.path());
  headless::SetClientSize(1280, 1024);

  const std::string report = StartUpFailure();
  EXPECT_NE(report.find('"' + folder.imagePath("BallMap.bmp") + '"'), std::string::npos) << report;
  EXPECT_NE(report.find("no such file"), std::string::npos) << report;
  EXPECT_NE(TileDC, 0);
  EXPECT_EQ(BallMapDCs[0], 0);
}

// A picture file spoilt in one way.
struct Spoiler {
  const char* name;
  void (*spoil)(const fs::path& file);
};

const std::array<Spoiler, 4> Spoilers{{
    {"Missing", [](const fs::path& file) { fs::remove(file); }},
    {"Empty", [](const fs::path& file) { fs::resize_file(file, 0); }},
    {"Truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
    {"NotABitmap",
     [](const fs::path& file) {
       std::ofstream(file, std::ios::trunc) << "this is not a picture\n";
     }},
}};

class BrokenPictureTest : public GameTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, Spoiler>> {};

TEST_P(BrokenPictureTest, StopsStartUpWithAReportNamingTheFile) {
  const auto& [file, spoiler] = GetParam();
  ProgramFolder folder;
  spoiler.spoil(folder.images() / file);
  headless::SetAppPath(folder.path());
  headless::SetClientSize(1280, 1024);

  const std::string report = StartUpFailure();
  const std::string named = '"' + folder.imagePath(file) + "\": ";
  const std::size_t at = report.find(named);
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_GT(report.size(), at + named.size()) << "no reason given: " << report;
  for (const char* other : ImageFiles) {
    if (std::string(other) != file) {
      EXPECT_EQ(report.find(other), std::string::npos) << report;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, BrokenPictureTest,
                         ::testing::Combine(::testing::ValuesIn(ImageFiles),
                                            ::testing::ValuesIn(Spoilers)),
                         [](const auto& info) {
                           std::string file = std::get<0>(info.param);
                           file.resize(file.find('.'));
                           std::erase(file, '_');
                           return file + std::get<1>(info.param).name;
                         });

// How many of the surface handles that LoadGraphics sets hold a surface.
std::size_t SetHandles() {
  std::vector<std::int32_t> handles{MapDC, FrameDC, SpriteDC, PlayerMaskDC, PlayerDC, TileDC};
  handles.insert(handles.end(), BallMapDCs.begin(), BallMapDCs.end());
  return static_cast<std::size_t>(std::count_if(handles.begin(), handles.end(),
                                                [](std::int32_t handle) { return handle != 0; }));
}

TEST_F(GraphicsTest, UnloadBeforeLoadReleasesNothing) {
  const std::size_t before = raster::LiveObjects();
  ASSERT_NO_THROW(UnloadGraphics());
  EXPECT_EQ(raster::LiveObjects(), before);
  EXPECT_EQ(SetHandles(), 0u);
}

TEST_F(GraphicsTest, UnloadReleasesEverySurfaceItMade) {
  // The display and the window's reference surface are made once, on first use.
  StartGame();
  UnloadGraphics();
  const std::size_t baseline = raster::LiveObjects();

  StartGame();
  EXPECT_EQ(raster::LiveObjects(), baseline + OwnSurfaces * ObjectsPerSurface);
  EXPECT_EQ(SetHandles(), OwnSurfaces);
  for (int pass = 0; pass < 3; ++pass) {
    MainLoopPass();
  }
  EXPECT_EQ(raster::LiveObjects(), baseline + OwnSurfaces * ObjectsPerSurface)
      << "frames must not make surfaces";

  UnloadGraphics();
  EXPECT_EQ(raster::LiveObjects(), baseline);
  EXPECT_EQ(SetHandles(), 0u);
  EXPECT_EQ(raster::ReadView(picMain.hDC()).width, 1280) << "the display belongs to the window";
}

}  // namespace
