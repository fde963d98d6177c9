// The display's density as a whole-number scale, as the desktop asks for it.
#pragma once

#include <cstdint>

struct SDL_Window;

// On X11 the screen's Xft.dpi resource (what desktops set for 150 % or 200 %), divided by 96
// and rounded down; on Wayland, where our present runs, the device scale rounded down (1 at
// 125 to 175 %, 2 at 200 %); 1 without either,
// and on any other window system, where SDL 2.26 tells none.
std::int32_t DisplayScaleOf(SDL_Window* window);
