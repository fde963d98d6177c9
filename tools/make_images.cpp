// Generates the four pictures the game reads, images/Player_Mask.bmp, Player.bmp, BallMap.bmp
// and TestTile.bmp, from the code below; the files in images/ are its output, committed.
// To change a picture, edit this file and rerun from the repository root:
//   build/make_images images
// Everything is computed from fixed numbers (no clock, no seed from outside), so a rerun
// writes the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bmp.h"
#include "write_file.h"

namespace {

constexpr int BallSize = 32;        // the ball's sprite and its mask are BallSize x BallSize
constexpr int TileSize = 32;        // one playfield tile
constexpr int TileCount = 10;       // tiles side by side in TestTile.bmp
constexpr int TexturePeriod = 100;  // the ball texture's offset wraps from 0 back to 100
constexpr int TextureSize = TexturePeriod + BallSize;

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;

// A colour in 0..255 per channel, kept fractional until it is packed.
struct Colour {
  double red;
  double green;
  double blue;
};

Colour Scaled(Colour c, double factor) {
  return {c.red * factor, c.green * factor, c.blue * factor};
}

Colour Brightened(Colour c, double amount) {
  return {c.red + amount, c.green + amount, c.blue + amount};
}

Colour Mixed(Colour a, Colour b, double weightOfB) {
  return {a.red + (b.red - a.red) * weightOfB, a.green + (b.green - a.green) * weightOfB,
          a.blue + (b.blue - a.blue) * weightOfB};
}

std::uint32_t Packed(Colour c) {
  const auto channel = [](double value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
  };
  return channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

bmp::Image Blank(int width, int height) {
  return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
}

std::uint32_t& At(bmp::Image& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * image.width + x];
}

// A small fixed generator (xorshift32) for stone grain: the same numbers on every run.
class Grain {
 public:
  // A value in -amplitude..amplitude.
  double Next(double amplitude) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (static_cast<double>(state_ % 2001) / 1000.0 - 1.0) * amplitude;
  }

 private:
  std::uint32_t state_ = 0x2545F491;
};

// The ball is a disc of diameter BallSize about the sprite's centre, tested on pixel centres in
// half-pixel units so the edge is exact and symmetric.
bool InBall(int x, int y) {
  const int dx = 2 * x + 1 - BallSize;
  const int dy = 2 * y + 1 - BallSize;
  return dx * dx + dy * dy <= BallSize * BallSize;
}

bmp::Image PlayerMask() {
  bmp::Image mask = Blank(BallSize, BallSize);
  for (int y = 0; y < BallSize; ++y) {
    for (int x = 0; x < BallSize; ++x) {
      At(mask, x, y) = InBall(x, y) ? Black : White;
    }
  }
  return mask;
}

// A red ball lit from the top left and a little from the viewer, with a sharp highlight.
bmp::Image Player() {
  constexpr Colour Paint{214, 52, 38};
  constexpr double Ambient = 0.22;
  constexpr double Shine = 0.75;
  constexpr double Radius = BallSize / 2.0;
  const double lightLength = std::sqrt(0.55 * 0.55 + 0.6 * 0.6 + 0.75 * 0.75);
  const std::array<double, 3> light = {-0.55 / lightLength, -0.6 / lightLength, 0.75 / lightLength};
  // Halfway between the light and the viewer, for the highlight.
  const double halfLength =
      std::sqrt(light[0] * light[0] + light[1] * light[1] + (light[2] + 1) * (light[2] + 1));
  const std::array<double, 3> half = {light[0] / halfLength, light[1] / halfLength,
                                      (light[2] + 1) / halfLength};

  bmp::Image player = Blank(BallSize, BallSize);
  for (int y = 0; y < BallSize; ++y) {
    for (int x = 0; x < BallSize; ++x) {
      if (!InBall(x, y)) {
        continue;  // stays black, so the sprite can be ORed over the masked backdrop
      }
      const double nx = (x + 0.5 - Radius) / Radius;
      const double ny = (y + 0.5 - Radius) / Radius;
      const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
      const double diffuse = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
      double specular = std::max(0.0, nx * half[0] + ny * half[1] + nz * half[2]);
      for (int squaring = 0; squaring < 5; ++squaring) {
        specular *= specular;  // the 32nd power: a small, bright highlight
      }
      const Colour lit = Scaled(Paint, Ambient + (1 - Ambient) * diffuse);
      At(player, x, y) = Packed(Brightened(lit, 255 * Shine * specular));
    }
  }
  return player;
}

// Spots on a 100-pixel torus, so the window sliding over the texture wraps without a seam:
// a staggered lattice every 20 pixels keeps two or three spots on the ball at any offset, and
// their sizes vary so the direction of rolling shows. The texture's set bits are cleared from
// the ball, so a spot's core (the three high bits) turns it nearly black and the rim (two of
// them) darkens it.
bmp::Image BallMap() {
  constexpr int Spacing = 20;
  constexpr int PerSide = TexturePeriod / Spacing;
  constexpr std::array<int, 3> Radii = {6, 4, 5};
  constexpr std::uint32_t Core = 0xE0E0E0;
  constexpr std::uint32_t Rim = 0xA0A0A0;
  struct Spot {
    int x;
    int y;
    int radius;
  };
  std::vector<Spot> spots;
  for (int row = 0; row < PerSide; ++row) {
    for (int column = 0; column < PerSide; ++column) {
      spots.push_back({column * Spacing + (row % 2) * Spacing / 2 + Spacing / 4,
                       row * Spacing + Spacing / 2, Radii[(column + 2 * row) % Radii.size()]});
    }
  }

  bmp::Image texture = Blank(TextureSize, TextureSize);
  for (int y = 0; y < TextureSize; ++y) {
    for (int x = 0; x < TextureSize; ++x) {
      for (const Spot& spot : spots) {
        const int ax = std::abs(x % TexturePeriod - spot.x);
        const int ay = std::abs(y % TexturePeriod - spot.y);
        const int dx = std::min(ax, TexturePeriod - ax);
        const int dy = std::min(ay, TexturePeriod - ay);
        const int distanceSquared = dx * dx + dy * dy;
        // Radii are measured to pixel edges (r + 1/2 squared, less the quarter) for round spots.
        if (distanceSquared <= (spot.radius - 1) * spot.radius) {
          At(texture, x, y) = Core;
        } else if (distanceSquared <= spot.radius * (spot.radius + 1)) {
          At(texture, x, y) = Rim;
        }
      }
    }
  }
  return texture;
}

// Which way a wall's inner edge faces: towards the floor.
struct Facing {
  int x;
  int y;
};

constexpr Facing TowardsRight{1, 0};  // a left wall
constexpr Facing TowardsDown{0, 1};   // a top wall
constexpr Facing TowardsLeft{-1, 0};  // a right wall
constexpr Facing TowardsUp{0, -1};    // a bottom wall

// Light falls from the top left: slopes facing up or left are lit, the others shaded.
double SlopeLight(Facing facing) {
  return 1.0 - 0.32 * (facing.x + facing.y);
}

// Distance of a tile pixel from a wall's inner edge (0 at the floor) and along its run.
struct WallPoint {
  int depth;
  int along;
};

WallPoint WallPointOf(Facing inner, int x, int y) {
  constexpr int Last = TileSize - 1;
  if (inner.x != 0) {
    return {inner.x > 0 ? Last - x : x, y};
  }
  return {inner.y > 0 ? Last - y : y, x};
}

// A raised stone rail: a shadowed foot and a lit or shaded slope on the floor side, a pale
// trim, a flat top cut by joints, a slope down to the dark margin and an outline.
Colour WallColour(Facing inner, WallPoint point, bool joint, double grain) {
  constexpr Colour Stone{106, 116, 140};
  constexpr Colour Trim{168, 176, 196};
  constexpr Colour Foot{44, 46, 58};
  constexpr Colour Outline{24, 26, 34};
  const Facing outer{-inner.x, -inner.y};
  const int d = point.depth;
  if (d == 0) {
    return Foot;
  }
  if (d <= 3) {
    return Scaled(Stone, SlopeLight(inner));
  }
  if (d <= 5) {
    return Brightened(Trim, grain);
  }
  if (d == 6) {
    return Scaled(Stone, 0.8);
  }
  if (d <= 27) {
    if (joint) {
      return Scaled(Stone, 0.72);
    }
    return Brightened(Stone, grain);
  }
  if (d <= 30) {
    return Scaled(Stone, SlopeLight(outer));
  }
  return Outline;
}

void DrawWall(bmp::Image& sheet, int tile, Facing inner, Grain& grain) {
  for (int y = 0; y < TileSize; ++y) {
    for (int x = 0; x < TileSize; ++x) {
      const WallPoint point = WallPointOf(inner, x, y);
      const bool joint = point.along % (TileSize / 2) == 0;  // a block every half tile
      At(sheet, tile * TileSize + x, y) = Packed(WallColour(inner, point, joint, grain.Next(5)));
    }
  }
}

// Two walls meet in a mitre: each pixel belongs to the wall it lies deeper in, so both rails
// run on into the corner, their inner edges meet at the corner nearest the floor, and the
// mitre itself is the only joint.
void DrawCorner(bmp::Image& sheet, int tile, Facing first, Facing second, Grain& grain) {
  for (int y = 0; y < TileSize; ++y) {
    for (int x = 0; x < TileSize; ++x) {
      const WallPoint a = WallPointOf(first, x, y);
      const WallPoint b = WallPointOf(second, x, y);
      const bool inFirst = a.depth >= b.depth;
      At(sheet, tile * TileSize + x, y) = Packed(
          WallColour(inFirst ? first : second, inFirst ? a : b, a.depth == b.depth, grain.Next(5)));
    }
  }
}

// Sandstone flags with a thin grout line on the top and left and a soft bevel.
void DrawFloor(bmp::Image& sheet, int tile, Grain& grain) {
  constexpr Colour Sand{178, 168, 146};
  constexpr Colour Grout{128, 120, 106};
  for (int y = 0; y < TileSize; ++y) {
    for (int x = 0; x < TileSize; ++x) {
      Colour colour = Brightened(Sand, grain.Next(6));
      if (x == 0 || y == 0) {
        colour = Grout;
      } else if (x == 1 || y == 1) {
        colour = Mixed(colour, {255, 255, 255}, 0.12);
      } else if (x == TileSize - 1 || y == TileSize - 1) {
        colour = Scaled(colour, 0.9);
      }
      At(sheet, tile * TileSize + x, y) = Packed(colour);
    }
  }
}

// The dark ground outside the playfield, with a faint diagonal weave.
void DrawMargin(bmp::Image& sheet, int tile, Grain& grain) {
  constexpr Colour Night{20, 23, 32};
  for (int y = 0; y < TileSize; ++y) {
    for (int x = 0; x < TileSize; ++x) {
      const bool weave = (x + y) % 8 == 0 || (x - y + TileSize) % 8 == 0;
      At(sheet, tile * TileSize + x, y) =
          Packed(Brightened(Night, (weave ? 7 : 0) + grain.Next(2)));
    }
  }
}

bmp::Image TestTile() {
  bmp::Image sheet = Blank(TileSize * TileCount, TileSize);
  Grain grain;
  DrawFloor(sheet, 0, grain);
  DrawMargin(sheet, 1, grain);
  DrawWall(sheet, 2, TowardsRight, grain);
  DrawWall(sheet, 3, TowardsDown, grain);
  DrawWall(sheet, 4, TowardsLeft, grain);
  DrawWall(sheet, 5, TowardsUp, grain);
  DrawCorner(sheet, 6, TowardsRight, TowardsDown, grain);  // top left
  DrawCorner(sheet, 7, TowardsLeft, TowardsDown, grain);   // top right
  DrawCorner(sheet, 8, TowardsLeft, TowardsUp, grain);     // bottom right
  DrawCorner(sheet, 9, TowardsRight, TowardsUp, grain);    // bottom left
  return sheet;
}

// Writes one picture as a 24-bit BMP; on failure says which file and why, and returns false.
bool WritePicture(const std::filesystem::path& path, const bmp::Image& image) {
  return WriteFile("make_images", path, bmp::Encode24(image));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: make_images [folder]   (default: images)\n";
    return 2;
  }
  const std::filesystem::path folder = argc == 2 ? argv[1] : "images";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "make_images: cannot create folder " << folder.string() << ": " << error.message()
              << '\n';
    return 1;
  }
  const bool written = WritePicture(folder / "Player_Mask.bmp", PlayerMask()) &&
                       WritePicture(folder / "Player.bmp", Player()) &&
                       WritePicture(folder / "BallMap.bmp", BallMap()) &&
                       WritePicture(folder / "TestTile.bmp", TestTile());
  return written ? 0 : 1;
}
