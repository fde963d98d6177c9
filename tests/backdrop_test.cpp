// The backdrop: which tile of the strip every cell of the map surface holds, for ordinary,
// tiny and huge drawing areas, across resizes, and before the surfaces exist.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "platform.h"
#include "raster.h"
#include "subMain.h"
#include "subMap.h"

namespace {

constexpr std::int32_t Cells = 75;  // the playfield's side in tiles
constexpr std::int32_t TileSide = 32;

// Tiles of the strip by position.
constexpr std::int32_t Floor = 0;
constexpr std::int32_t Margin = 1;
constexpr std::int32_t LeftWall = 2;
constexpr std::int32_t TopWall = 3;
constexpr std::int32_t RightWall = 4;
constexpr std::int32_t BottomWall = 5;
constexpr std::int32_t TopLeft = 6;
constexpr std::int32_t TopRight = 7;
constexpr std::int32_t BottomRight = 8;
constexpr std::int32_t BottomLeft = 9;
constexpr std::int32_t StripTiles = 10;
constexpr std::int32_t NoTile = -1;  // a cell that matches no tile of the strip

// The tile of every cell, indexed [row][column].
using TileGrid = std::array<std::array<std::int32_t, Cells>, Cells>;

TileGrid GridOf(std::int32_t tile) {
  TileGrid grid;
  for (auto& row : grid) {
    row.fill(tile);
  }
  return grid;
}

// Puts a tile in one cell, if the cell lies on the surface.
void Paint(TileGrid& grid, std::int32_t col, std::int32_t row, std::int32_t tile) {
  if (col >= 0 && col < Cells && row >= 0 && row < Cells) {
    grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = tile;
  }
}

// What the backdrop should look like, painted back to front: the margin everywhere, then
// the floor inside the walls, the corners, and the walls last, so that where the bounds
// cross a wall covers a corner and a corner covers the floor.
TileGrid ExpectedBackdrop(std::int32_t width, std::int32_t height) {
  const std::int32_t left = width / 64;  // whole tiles in half the width
  const std::int32_t top = height / 64;
  const std::int32_t right = Cells - left;
  const std::int32_t bottom = Cells - top;

  TileGrid grid = GridOf(Margin);
  for (std::int32_t col = left + 1; col < right; ++col) {
    for (std::int32_t row = top + 1; row < bottom; ++row) {
      Paint(grid, col, row, Floor);
    }
  }
  Paint(grid, right, bottom, BottomRight);
  Paint(grid, left, bottom, BottomLeft);
  Paint(grid, right, top, TopRight);
  Paint(grid, left, top, TopLeft);
  for (std::int32_t col = left + 1; col < right; ++col) {
    Paint(grid, col, bottom, BottomWall);
  }
  for (std::int32_t row = top + 1; row < bottom; ++row) {
    Paint(grid, right, row, RightWall);
  }
  for (std::int32_t col = left + 1; col < right; ++col) {
    Paint(grid, col, top, TopWall);
  }
  for (std::int32_t row = top + 1; row < bottom; ++row) {
    Paint(grid, left, row, LeftWall);
  }
  return grid;
}

// Which tile of the strip each cell of the map surface holds.
TileGrid ActualBackdrop() {
  std::array<std::vector<std::uint32_t>, StripTiles> strip;
  for (std::int32_t tile = 0; tile < StripTiles; ++tile) {
    strip[static_cast<std::size_t>(tile)] = Block(TileDC, tile * TileSide, 0, TileSide, TileSide);
  }
  TileGrid grid = GridOf(NoTile);
  for (std::int32_t row = 0; row < Cells; ++row) {
    for (std::int32_t col = 0; col < Cells; ++col) {
      const auto cell = Block(MapDC, col * TileSide, row * TileSide, TileSide, TileSide);
      for (std::int32_t tile = 0; tile < StripTiles; ++tile) {
        if (cell == strip[static_cast<std::size_t>(tile)]) {
          Paint(grid, col, row, tile);
        }
      }
    }
  }
  return grid;
}

// The first few cells that differ, or "" when none does.
std::string Differences(const TileGrid& actual, const TileGrid& expected) {
  std::ostringstream text;
  std::int32_t shown = 0;
  for (std::size_t row = 0; row < Cells; ++row) {
    for (std::size_t col = 0; col < Cells; ++col) {
      if (actual[row][col] != expected[row][col] && shown++ < 8) {
        text << "cell (" << col << ", " << row << ") holds tile " << actual[row][col]
             << ", expected " << expected[row][col] << "\n";
      }
    }
  }
  return text.str();
}

// A block of cells, first and last column and row included, that carries one tile.
struct Region {
  std::int32_t firstCol, lastCol, firstRow, lastRow, tile;
};

// A layout written down cell range by cell range. The regions must not disagree; cells that
// none covers carry the margin when restIsMargin, and are an error otherwise.
struct Layout {
  const char* name;
  std::int32_t width, height;
  std::vector<Region> regions;
  bool restIsMargin;
};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.name;
}

TileGrid GridOfLayout(const Layout& layout) {
  TileGrid grid = GridOf(NoTile);
  for (const Region& r : layout.regions) {
    for (std::int32_t row = r.firstRow; row <= r.lastRow; ++row) {
      for (std::int32_t col = r.firstCol; col <= r.lastCol; ++col) {
        std::int32_t& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        EXPECT_TRUE(cell == NoTile || cell == r.tile)
            << "the layout gives cell (" << col << ", " << row << ") two tiles";
        cell = r.tile;
      }
    }
  }
  for (auto& row : grid) {
    for (std::int32_t& cell : row) {
      if (cell == NoTile && layout.restIsMargin) {
        cell = Margin;
      }
    }
  }
  return grid;
}

class BackdropTest : public GameTest {};

TEST_F(BackdropTest, StripHoldsTenDifferentTiles) {
  StartGame(800, 600);
  for (std::int32_t a = 0; a < StripTiles; ++a) {
    for (std::int32_t b = 0; b < a; ++b) {
      EXPECT_NE(Block(TileDC, a * TileSide, 0, TileSide, TileSide),
                Block(TileDC, b * TileSide, 0, TileSide, TileSide))
          << "tiles " << b << " and " << a;
    }
  }
}

class LayoutTest : public GameTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(LayoutTest, EveryCellCarriesItsTile) {
  const Layout& layout = GetParam();
  StartGame(layout.width, layout.height);
  const TileGrid expected = GridOfLayout(layout);
  EXPECT_EQ(Differences(ActualBackdrop(), expected), "");
  // The painted description agrees with the written-down one.
  EXPECT_EQ(Differences(ExpectedBackdrop(layout.width, layout.height), expected), "");
}

const Layout Layouts[] = {
    // Walls at columns 12 and 63 and rows 9 and 66.
    {"Usual800x600",
     800,
     600,
     {
         {0, 11, 0, 74, Margin},
         {0, 74, 0, 8, Margin},
         {0, 11, 9, 9, Margin},
         {12, 12, 9, 9, TopLeft},
         {13, 62, 9, 9, TopWall},
         {63, 63, 9, 9, TopRight},
         {64, 74, 9, 9, Margin},
         {12, 12, 10, 65, LeftWall},
         {12, 12, 66, 66, BottomLeft},
         {12, 12, 67, 74, Margin},
         {63, 63, 10, 65, RightWall},
         {63, 63, 66, 66, BottomRight},
         {13, 62, 66, 66, BottomWall},
         {13, 62, 10, 65, Floor},
         // Right of the right wall and below the bottom wall: the margin, as on the left.
         {64, 74, 10, 74, Margin},
         {13, 63, 67, 74, Margin},
     },
     false},
    // Under 64 pixels both ways: left and top walls on the surface's edges, the right and
    // bottom ones in column and row 75, past the surface, so the floor reaches its edges.
    {"Tiny63x40",
     63,
     40,
     {
         {0, 0, 0, 0, TopLeft},
         {1, 74, 0, 0, TopWall},
         {0, 0, 1, 74, LeftWall},
         {1, 74, 1, 74, Floor},
     },
     false},
    // 2560 wide: left wall in column 40, right wall in column 35, left of it.
    {"CrossedColumns2560x600",
     2560,
     600,
     {
         {40, 40, 10, 65, LeftWall},
         {35, 35, 10, 65, RightWall},
         {40, 40, 9, 9, TopLeft},
         {35, 35, 9, 9, TopRight},
         {40, 40, 66, 66, BottomLeft},
         {35, 35, 66, 66, BottomRight},
     },
     true},
    // 2560 high: top wall in row 40, bottom wall in row 35, above it.
    {"CrossedRows800x2560",
     800,
     2560,
     {
         {13, 62, 40, 40, TopWall},
         {13, 62, 35, 35, BottomWall},
         {12, 12, 40, 40, TopLeft},
         {63, 63, 40, 40, TopRight},
         {12, 12, 35, 35, BottomLeft},
         {63, 63, 35, 35, BottomRight},
     },
     true},
    // 2368 to 2431 wide: the left wall in column 37 and the right wall beside it in 38.
    {"SideBySide2368x600",
     2368,
     600,
     {
         {37, 37, 10, 65, LeftWall},
         {38, 38, 10, 65, RightWall},
         {37, 37, 9, 9, TopLeft},
         {38, 38, 9, 9, TopRight},
         {37, 37, 66, 66, BottomLeft},
         {38, 38, 66, 66, BottomRight},
     },
     true},
    {"SideBySide2431x600",
     2431,
     600,
     {
         {37, 37, 10, 65, LeftWall},
         {38, 38, 10, 65, RightWall},
         {37, 37, 9, 9, TopLeft},
         {38, 38, 9, 9, TopRight},
         {37, 37, 66, 66, BottomLeft},
         {38, 38, 66, 66, BottomRight},
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(WrittenDown, LayoutTest, ::testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct Area {
  std::int32_t width, height;
};

void PrintTo(const Area& area, std::ostream* out) {
  *out << area.width << " x " << area.height;
}

class AreaTest : public GameTest, public ::testing::WithParamInterface<Area> {};

TEST_P(AreaTest, EveryCellCarriesItsTile) {
  const Area area = GetParam();
  StartGame(area.width, area.height);
  EXPECT_EQ(Differences(ActualBackdrop(), ExpectedBackdrop(area.width, area.height)), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaTest,
                         ::testing::Values(Area{0, 0}, Area{63, 63}, Area{64, 64}, Area{800, 600},
                                           Area{1023, 767}, Area{1280, 1024}, Area{1920, 1080},
                                           Area{2367, 600}, Area{2368, 2368}, Area{2400, 2400},
                                           Area{2431, 2431}, Area{2432, 2432}, Area{2560, 2560},
                                           Area{4800, 4800}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// Resizes the window through its event queue, as the platform would.
void Resize(std::int32_t width, std::int32_t height) {
  headless::QueueResize(width, height);
  DoEvents();
}

TEST_F(BackdropTest, ResizeEventRepaintsForTheNewSize) {
  StartGame(800, 600);
  Resize(1280, 1024);
  EXPECT_EQ(picMain.ScaleWidth(), 1280);
  EXPECT_EQ(Differences(ActualBackdrop(), ExpectedBackdrop(1280, 1024)), "");
}

TEST_F(BackdropTest, GrowingThenShrinkingLeavesNoStaleTiles) {
  StartGame(800, 600);
  Resize(960, 600);
  const TileGrid grown = ActualBackdrop();
  EXPECT_EQ(Differences(grown, ExpectedBackdrop(960, 600)), "");
  // Columns 61 to 63 held floor and the right wall at 800 wide; at 960 the right wall
  // stands in column 60 and everything right of it is margin.
  for (std::size_t row = 10; row <= 65; ++row) {
    EXPECT_EQ(grown[row][60], RightWall) << "row " << row;
    for (std::size_t col = 61; col <= 63; ++col) {
      EXPECT_EQ(grown[row][col], Margin) << "cell (" << col << ", " << row << ")";
    }
  }

  Resize(800, 600);
  EXPECT_EQ(Differences(ActualBackdrop(), ExpectedBackdrop(800, 600)), "");
}

std::vector<std::uint32_t> MapPixels() {
  return Block(MapDC, 0, 0, Cells * TileSide, Cells * TileSide);
}

TEST_F(BackdropTest, SecondPassChangesNothing) {
  StartGame(800, 600);
  const std::vector<std::uint32_t> once = MapPixels();
  DrawMap();
  EXPECT_EQ(MapPixels(), once);
}

TEST_F(BackdropTest, PassRepaintsEveryCellWhateverTheSurfaceHeld) {
  StartGame(800, 600);
  const std::vector<std::uint32_t> painted = MapPixels();
  // Scribble a different colour into every cell, then repaint.
  for (std::int32_t row = 0; row < Cells; ++row) {
    for (std::int32_t col = 0; col < Cells; ++col) {
      SetPixel(MapDC, col * TileSide + col % TileSide, row * TileSide + row % TileSide,
               0x00010203 * (col + row + 1));
    }
  }
  ASSERT_NE(MapPixels(), painted);
  DrawMap();
  EXPECT_EQ(MapPixels(), painted);
}

TEST_F(BackdropTest, PassBeforeTheSurfacesExistDrawsNothing) {
  MapWidth = 75;
  MapHeight = 75;
  SizeDrawingArea(800, 600);
  ASSERT_EQ(MapDC, 0);
  ASSERT_EQ(TileDC, 0);
  const std::size_t objects = raster::LiveObjects();
  const std::vector<std::uint32_t> display = Block(picMain.hDC(), 0, 0, 800, 600);

  ASSERT_NO_THROW(DrawMap());
  EXPECT_EQ(raster::LiveObjects(), objects);
  EXPECT_EQ(Block(picMain.hDC(), 0, 0, 800, 600), display);
}

}  // namespace
