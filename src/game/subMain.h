// Surfaces and images, the frame delay, and the composition of each frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform.h"
#include "subPlayers.h"

extern std::int16_t CurrentPlayer;  // record steered by the mouse and marked by the crosshair
extern std::int16_t Quitting;       // flag: the window is unloading; ends the main loop
extern std::int16_t GameSpeed;      // the frame delay is 100 - GameSpeed milliseconds
extern std::int16_t FPS;            // passes counted in the last closed one-second window

// Surface handles, 0 until LoadGraphics sets them.
extern std::int32_t MapDC;         // the playfield backdrop, map-sized
extern std::int32_t FrameDC;       // the frame being composed, map-sized
extern std::int32_t ScreenDC;      // the drawing area's persistent image
extern std::int32_t SpriteDC;      // scratch area where the ball sprite is composed
extern std::int32_t PlayerMaskDC;  // the ball's mask
extern std::int32_t PlayerDC;      // the ball's image
extern std::int32_t TileDC;        // the strip of playfield tiles
extern std::array<std::int32_t, PlayerCount> BallMapDCs;  // the ball's texture, one per player slot

// Waits the given milliseconds, pumping events all the while.
void Delay(double milliseconds);

void LoadGraphics();
std::int32_t PictureToDC(const StdPicture& picture);
std::int32_t CreateMapDC();
void UnloadGraphics();

void RenderFrame();
void DrawFPS();
