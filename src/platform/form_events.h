// The event handlers a program on this platform defines. The platform calls them only
// from inside Show and DoEvents (and calls Form_Load once, at start), all on one thread.
#pragma once

#include <cstdint>

void Form_Load();
void Form_Resize();
void Form_Unload(std::int16_t& Cancel);
void picMain_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
void picMain_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift);
void picMain_MouseMove(std::int16_t Button, std::int16_t Shift, float x, float y);
