// Pacing by the display on X11 (--vsync): the Present extension's clock of the window's screen
// says when a vertical blank has passed, and the next put goes then, so the server copies the
// frame while the screen is read from its top and it does not tear. Over a connection of its
// own, whose only events are the Present extension's, beside SDL's, which brings the input.
#pragma once

#include <chrono>
#include <optional>

struct SDL_Window;

namespace x11_vsync {

// Asks to hear of window's next vertical blank, unless that is asked already. Opens the
// connection at the first call. False when it cannot (not an X11 window, no Present
// extension); the caller then paces another way.
bool Begin(SDL_Window* window);

// Until the vertical blank asked for by Begin has passed (true), or SDL's connection has
// something to read or `deadline` has passed (false).
bool Await(std::chrono::steady_clock::time_point deadline);

// When the last blank reported passed, by the server's own stamp; none before the first.
std::optional<std::chrono::steady_clock::time_point> SignalTime();

// Lets go of the connection.
void Close();

}  // namespace x11_vsync
