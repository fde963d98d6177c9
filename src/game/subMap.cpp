#include "subMap.h"

#include <array>
#include <cmath>

#include "numeric.h"
#include "platform.h"
#include "raster.h"
#include "subMain.h"
#include "subPlayers.h"
#include "trigonometry.h"

std::int16_t MapWidth = 0;
std::int16_t MapHeight = 0;

namespace {

constexpr std::int32_t TileSize = 32;
constexpr std::int32_t SpriteSize = 32;

// Tiles of the strip, by their position in it.
enum Tile : std::int32_t {
  TileFloor = 0,
  TileOutside = 1,
  TileLeftWall = 2,
  TileTopWall = 3,
  TileRightWall = 4,
  TileBottomWall = 5,
  TileTopLeft = 6,
  TileTopRight = 7,
  TileBottomRight = 8,
  TileBottomLeft = 9,
};

// Where the walls stand: as many whole tiles in from each edge as fit into half the drawing
// area, so a larger window gives a smaller walled area.
struct WallBounds {
  std::int32_t left, top, right, bottom;
};

std::int32_t TilesInHalf(float size) {
  return static_cast<std::int32_t>(std::floor(static_cast<double>(size) / 2 / 32));
}

WallBounds CurrentWallBounds() {
  const std::int32_t left = TilesInHalf(picMain.ScaleWidth());
  const std::int32_t top = TilesInHalf(picMain.ScaleHeight());
  return {left, top, MapWidth - left, MapHeight - top};
}

bool Between(std::int32_t low, std::int32_t value, std::int32_t high) {
  return low < value && value < high;
}

// The tile of one cell. The tests run in this order and the first that holds wins, which
// decides the outcome when the bounds cross on a very large drawing area.
Tile TileAt(std::int32_t Col, std::int32_t Row, const WallBounds& b) {
  const bool insideRows = Between(b.top, Row, b.bottom);
  const bool insideCols = Between(b.left, Col, b.right);
  if (Col == b.left && insideRows)
    return TileLeftWall;
  if (Row == b.top && insideCols)
    return TileTopWall;
  if (Col == b.right && insideRows)
    return TileRightWall;
  if (Row == b.bottom && insideCols)
    return TileBottomWall;
  if (Col == b.left && Row == b.top)
    return TileTopLeft;
  if (Col == b.right && Row == b.top)
    return TileTopRight;
  if (Col == b.left && Row == b.bottom)
    return TileBottomLeft;
  if (Col == b.right && Row == b.bottom)
    return TileBottomRight;
  if (insideCols && insideRows)
    return TileFloor;
  // Everything else lies outside the walls, on every side alike; painting it keeps no stale
  // floor from an earlier, smaller window.
  return TileOutside;
}

// One step of the speed ramp. Rising, the ceiling is tested before the addition, so a speed
// just under it passes it for one frame. Falling, it stops at zero: a ball never drifts
// backwards once its key is released.
float Ramp(float speed, const typPlayer& player) {
  if (player.Moving == True) {
    if (speed >= static_cast<float>(player.MaxSpeed)) {
      return static_cast<float>(player.MaxSpeed);
    }
    return static_cast<float>(static_cast<double>(speed) + player.Acceleration);
  }
  if (speed > 0) {
    const auto slower = static_cast<float>(static_cast<double>(speed) - player.Acceleration);
    return slower < 0 ? 0.0f : slower;
  }
  return speed;
}

// The angle offset of the direction code; an unknown code keeps the last offset.
std::int16_t DirectionOffset(std::int32_t direction, std::int16_t last) {
  switch (direction) {
    case DirLeft:
      return -90;
    case DirRight:
      return 90;
    case DirDown:
      return 180;
    case DirUp:
      return 0;
    default:
      return last;
  }
}

// A point distance pixels from the sprite's centre at the given angle in degrees. The cosine
// and sine are our own, so the point comes out the same on every platform.
struct Point {
  float x, y;
};

Point PointFromCentre(float X, float Y, std::int16_t distance, std::int32_t degrees) {
  return {static_cast<float>(distance * CosineOfDegrees(degrees) + (static_cast<double>(X) + 16)),
          static_cast<float>(distance * SineOfDegrees(degrees) + (static_cast<double>(Y) + 16))};
}

// Position modulo 100 turned into the texture offset: 100 at a multiple of 100, falling one
// per pixel, so the pattern travels with the ball.
std::int16_t TextureOffset(float position) {
  const double p = position;
  const auto remainder = static_cast<float>(p - std::floor(p / 100) * 100);
  return RoundToInt16(100 - static_cast<double>(remainder));
}

// Holds a new position inside the walls. The lower bound is tested first; where the bounds
// cross the upper one wins.
float Bounded(float next, float low, std::int32_t mapPixels) {
  if (next <= low) {
    next = low;
  }
  if (static_cast<float>(static_cast<double>(next) + low) > static_cast<float>(mapPixels)) {
    next = static_cast<float>(mapPixels - static_cast<double>(low));
  }
  return next;
}

}  // namespace

void DrawMap() {
  const WallBounds bounds = CurrentWallBounds();
  // One column and one row past the playfield: their copies fall outside the surface.
  for (std::int32_t Col = 0; Col <= MapWidth; ++Col) {
    for (std::int32_t Row = 0; Row <= MapHeight; ++Row) {
      const Tile tile = TileAt(Col, Row, bounds);
      BitBlt(MapDC, Col * TileSize, Row * TileSize, TileSize, TileSize, TileDC, tile * TileSize, 0,
             SRCCOPY);
    }
  }
}

void MovePlayer() {
  static std::int16_t DirectionAngle = 0;
  typPlayer& player = Players[0];

  player.SpeedX = Ramp(player.SpeedX, player);
  player.SpeedY = Ramp(player.SpeedY, player);

  DirectionAngle = DirectionOffset(player.Direction, DirectionAngle);
  // Taken in 32 bits, so even an extreme heading keeps its true angle.
  const std::int32_t movementAngle = std::int32_t{player.Heading} + DirectionAngle;

  const Point target = PointFromCentre(player.X, player.Y, player.AimDistance, movementAngle);
  player.TargetX = target.x;
  player.TargetY = target.y;

  // The unit step comes from the stored float target, as it survives rounding, not from the
  // cosine and sine themselves. With no aim distance there is no direction to step in.
  float ux = 0;
  float uy = 0;
  if (player.AimDistance != 0) {
    ux = static_cast<float>(((static_cast<double>(player.TargetX) - 16) - player.X) /
                            player.AimDistance);
    uy = static_cast<float>(((static_cast<double>(player.TargetY) - 16) - player.Y) /
                            player.AimDistance);
  }
  const auto nx = static_cast<float>(static_cast<double>(player.SpeedX) * ux * 0.25 + player.X);
  const auto ny = static_cast<float>(static_cast<double>(player.SpeedY) * uy * 0.25 + player.Y);

  const WallBounds walls = CurrentWallBounds();
  const auto mx = static_cast<float>(walls.left * TileSize);
  const auto my = static_cast<float>(walls.top * TileSize);
  const float boundedX = Bounded(nx, mx, std::int32_t{MapWidth} * TileSize);
  const float boundedY = Bounded(ny, my, std::int32_t{MapHeight} * TileSize);
  player.X = boundedX;
  player.Y = boundedY;

  const Point aim = PointFromCentre(player.X, player.Y, player.AimDistance, player.Heading);
  player.AimX = aim.x;
  player.AimY = aim.y;
}

void UpdateBallTexture() {
  for (std::int32_t i = 0; i < PlayerCount; ++i) {
    typPlayer& player = Players[static_cast<std::size_t>(i)];
    player.TextureX = TextureOffset(player.X);
    player.TextureY = TextureOffset(player.Y);
  }
}

void DrawPlayer() {
  UpdateBallTexture();
  MovePlayer();

  const typPlayer& player = Players[0];
  const std::int32_t x = RoundToInt32(player.X);
  const std::int32_t y = RoundToInt32(player.Y);
  if (player.Visible != True || player.Active != True) {
    return;
  }

  // Compose the sprite in the scratch surface, which carries over from the last frame: where
  // the mask is 0 it ends as the player image with the texture's bits cleared; where the mask
  // is 1 it ends as the player image ANDed with what the scratch held before.
  const std::int32_t S = SpriteSize;
  BitBlt(SpriteDC, 0, 0, S, S, BallMapDCs[0], player.TextureX, player.TextureY, SRCINVERT);
  BitBlt(SpriteDC, 0, 0, S, S, PlayerMaskDC, 0, 0, SRCAND);
  BitBlt(SpriteDC, 0, 0, S, S, BallMapDCs[0], player.TextureX, player.TextureY, SRCINVERT);
  BitBlt(SpriteDC, 0, 0, S, S, PlayerMaskDC, 0, 0, SRCINVERT);
  BitBlt(SpriteDC, 0, 0, S, S, PlayerDC, 0, 0, SRCERASE);
  // Cut the ball's shape out of the frame, then paint the sprite into the hole.
  BitBlt(FrameDC, x, y, S, S, PlayerMaskDC, 0, 0, SRCAND);
  BitBlt(FrameDC, x, y, S, S, SpriteDC, 0, 0, SRCPAINT);
}

void DrawCrosshair() {
  if (!IsPlayerIndex(CurrentPlayer)) {
    return;
  }
  // A centre dot with two diagonal strokes through it; the centre's diagonal neighbours
  // stay open.
  struct Offset {
    std::int32_t dx, dy;
  };
  constexpr std::array<Offset, 9> Marks{
      {{0, 0}, {-3, -3}, {-3, 3}, {3, -3}, {3, 3}, {-2, -2}, {-2, 2}, {2, -2}, {2, 2}}};
  constexpr std::int32_t White = 0x00FFFFFF;
  const typPlayer& player = Players[static_cast<std::size_t>(CurrentPlayer)];
  for (const Offset& mark : Marks) {
    SetPixel(FrameDC, RoundToInt32(static_cast<double>(player.AimX) + mark.dx),
             RoundToInt32(static_cast<double>(player.AimY) + mark.dy), White);
  }
}
