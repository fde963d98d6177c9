// The playfield backdrop, the player's motion, the ball sprite and the crosshair.
#pragma once

#include <cstdint>

extern std::int16_t MapWidth;   // playfield width in 32-pixel tiles
extern std::int16_t MapHeight;  // playfield height in tiles

void DrawMap();
void MovePlayer();
void UpdateBallTexture();
void DrawPlayer();
void DrawCrosshair();
