// The player record and the array of players.
#pragma once

#include <array>
#include <cstdint>

// A flag is a 16-bit value: true is -1 (all bits set), false is 0. Every test compares with
// True, so any other value counts as false.
inline constexpr std::int16_t True = -1;
inline constexpr std::int16_t False = 0;

// Direction codes, as stored in typPlayer::Direction.
inline constexpr std::int32_t DirLeft = 0;   // -90 degrees from the heading
inline constexpr std::int32_t DirUp = 1;     // along the heading
inline constexpr std::int32_t DirRight = 2;  // +90 degrees from the heading
inline constexpr std::int32_t DirDown = 3;   // against the heading

// Positions are map pixels, origin at the playfield's top-left corner, y downwards.
struct typPlayer {
  float X;                   // left edge of the 32 x 32 sprite
  float Y;                   // top edge of the sprite
  float SpeedX;              // speed scaling the horizontal part of each step
  float SpeedY;              // speed scaling the vertical part of each step
  std::int16_t AimDistance;  // pixels from the sprite's centre to the aim and target points
  float AimX;                // aim point (crosshair centre), x
  float AimY;                // aim point, y
  float TargetX;             // point on the direction of movement, AimDistance from the centre
  float TargetY;             // same, y
  float Acceleration;        // change of SpeedX and SpeedY per frame
  std::int16_t Heading;      // facing angle in degrees, set from the mouse
  std::int16_t TextureX;     // left edge of the ball texture's window
  std::int16_t TextureY;     // top edge of the ball texture's window
  std::int16_t Active;       // flag: drawn only while Active and Visible are both true
  std::int16_t Visible;      // flag: see Active
  std::int16_t Moving;       // flag: a movement key is held
  std::int32_t Direction;    // direction code, DirLeft to DirDown
  std::int16_t MaxSpeed;     // ceiling of SpeedX and SpeedY
};

// Record 0 is the player of the game; records 1 to 7 keep zero fields apart from their
// texture offsets.
inline constexpr std::int32_t PlayerCount = 8;
extern std::array<typPlayer, PlayerCount> Players;

// Whether an index held in a variable names one of the records.
constexpr bool IsPlayerIndex(std::int32_t index) {
  return index >= 0 && index < PlayerCount;
}
