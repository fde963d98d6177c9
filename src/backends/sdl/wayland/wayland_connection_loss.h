// A Wayland compositor that ends under the game: SDL reports the broken connection as a quit
// request, which would end the game as if the player had quit. Told apart here, it ends the
// game through EndWithoutDisplay instead: the session written, a line on standard error,
// status 1.
#pragma once

struct SDL_Window;
struct wl_display;

namespace wayland_present {

// Ends the game so when `window` is a Wayland window whose connection has failed.
void EndIfLost(SDL_Window* window);

// Ends the game so when the connection `display` has failed.
void EndIfLost(wl_display* display);

}  // namespace wayland_present
