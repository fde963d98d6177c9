// The drawing area shown on an SDL window straight from memory shared with the X server: the
// persistent image's pixels are moved into a shared-memory image, so that the game draws where
// the server reads and a present copies nothing. SDL keeps the window, its events and the
// message box; this only puts pixels on it, over a connection of its own whose only events are
// the server's reports of a finished put.
//
// A present hands the frame over and returns; the server copies it to the screen while the
// next pass handles events and draws what goes under the drawing area, and the store waits for
// the server before it next writes into the image. So every frame reaches the screen whole and
// in order, the game never draws into pixels the server is still reading, and at most one frame
// is in flight.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace x11_present {

// Starts presenting window's frames this way, each pixel a scale x scale block (zoomed by
// the server, x11_zoom.h). Returns an empty string when it did, else why it cannot (not an
// X11 window, no shared memory with the server, pixels not 0x00RRGGBB words, no zoom); the
// caller then presents through SDL's window surface.
std::string Open(SDL_Window* window, int scale);

// Whether Open succeeded and Close has not been called since.
bool IsOpen();

// Puts the top-left part of the store of surface hdc that the window shows (windowWidth x
// windowHeight pixels, the store's at scale x, the scale given to Open) on the window; the
// rest of the window is black. The store's pixels are
// moved into shared memory at the first present and after each resize of the store, the only
// presents that allocate.
void Present(std::int32_t hdc, int windowWidth, int windowHeight, int scale);

// Moves the store's pixels back into memory of its own and lets go of the shared image and the
// connection.
void Close();

}  // namespace x11_present
