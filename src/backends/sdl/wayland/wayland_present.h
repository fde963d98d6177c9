// The drawing area shown on SDL's own Wayland surface from wl_shm memory, the counterpart of
// x11_present.h: SDL 2 has no window framebuffer on Wayland, and its renderer-backed surface
// waits for the compositor's frame callbacks. SDL keeps the window and its events; this only
// attaches buffers to the window's surface, over an event queue of its own whose only events
// are the compositor's globals, its outputs' scales and its releases of buffers.
//
// The compositor always gets a buffer of the window's device pixels, at buffer scale N (the
// output's scale), or under a viewport of the window's logical size at a fractional scale
// (wayland_overlay.h), so it scales nothing. At a display scale S of 1 the
// persistent image is that buffer, and the game draws there in place. A present attaches that
// buffer and commits; the compositor then holds it until it lets go (wl_buffer.release), so before
// the next write into the image the store moves, pixels and all, into a buffer the compositor has
// released, of three at most. Should all three be held it moves back into memory of its own
// and that pass presents nothing; nothing here ever waits for the compositor. At S above 1
// each present zooms the image S x S into a buffer of the window's device pixels.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace wayland_present {

// Starts presenting window's frames this way. Returns an empty string when it did, else why it
// cannot (not a Wayland window, no wl_shm); the caller then presents another way.
std::string Open(SDL_Window* window);

// Whether Open succeeded and Close has not been called since.
bool IsOpen();

// The device scale rounded down, at least 1: the compositor's preferred scale for the window
// where it offers fractional scales, else the largest of the outputs' scales, as SDL 2 does
// not tell which output the window is on, read off their modes and logical sizes where those
// tell a fraction (wayland_layout.h, ChooseScale); 1 when not open.
std::int32_t DeviceScale();

// The device scale in 120ths, unrounded (180 at 150 %); 120 when not open.
std::int32_t DeviceScaleIn120ths();

// Device pixels per 120 units of SDL's sizes and pointer positions for window: the device
// scale where SDL counts the compositor's logical units (SDL 2), 120 where it counts device
// pixels (SDL 3 under sdl2-compat, which scales to the display); 120 when not open.
std::int32_t PixelsPer120Units(SDL_Window* window);

// Reads what the compositor sent without waiting. True when the device scale changed since
// the last call.
bool DeviceScaleChanged();

// Puts the top-left part of the store of surface hdc on the window (windowWidth x
// windowHeight device pixels, the store's at scale x); the rest of the window is black.
void Present(std::int32_t hdc, int windowWidth, int windowHeight, int scale);

// Moves the store's pixels back into memory of its own and lets go of every buffer.
void Close();

}  // namespace wayland_present
