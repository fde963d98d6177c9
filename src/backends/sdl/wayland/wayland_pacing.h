// The frame callbacks on Wayland: each commit asks for the surface's frame callback, the
// compositor's word that it is a good time to draw the next frame. Paced by the display
// (--vsync), the next pass waits for it; unpaced, the next commit does. Over an event queue of its
// own on SDL's display, beside SDL's, which brings the input on the same connection.
#pragma once

#include <chrono>
#include <optional>

struct SDL_Window;
struct wl_surface;

namespace wayland_pacing {

// Starts following the frame callbacks of window's connection, at the first call. False when
// window is not on Wayland.
bool Begin(SDL_Window* window);

// Called by the present just before it commits `surface`, the one that shows the game: once
// Begin has been called, the commit asks for that surface's next frame callback.
void BeforeCommit(wl_surface* surface);

// Until the callback asked for with the last commit has come, or none is awaited (true); or
// until SDL has events to pump or `deadline` has passed (false). A hidden or covered window
// gets no callbacks, hence the deadline.
bool Await(std::chrono::steady_clock::time_point deadline);

// Whether the callback asked for with the last commit has come, or none is awaited, by the
// events already read (SDL's pump reads them): the compositor has taken up that frame.
bool FrameTaken();

// When the compositor sent the last callback awaited, by its own stamp (whole milliseconds of
// the monotonic clock); none before the first.
std::optional<std::chrono::steady_clock::time_point> SignalTime();

// Stops following; the queue goes with SDL's display.
void Close();

}  // namespace wayland_pacing
