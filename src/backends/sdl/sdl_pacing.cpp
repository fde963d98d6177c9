#include "sdl_pacing.h"

#include <SDL.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string_view>

#include "backend.h"
#include "frame_limit.h"
#include "sdl_window.h"
#include "wayland/wayland_pacing.h"
#include "wayland/wayland_present.h"
#include "x11/x11_present.h"
#include "x11/x11_vsync.h"

namespace {

// The display mode's refresh period; none where the display reports no rate (Xvfb).
std::optional<std::chrono::nanoseconds> RefreshPeriod(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) != 0 ||
      mode.refresh_rate <= 0) {
    return std::nullopt;
  }
  return std::chrono::nanoseconds(std::chrono::seconds(1)) / mode.refresh_rate;
}

}  // namespace

DisplayPace BeginDisplayWait() {
  SDL_Window* window = MainWindow();
  if (window == nullptr) {
    return {};
  }
  const bool followed = (wayland_present::IsOpen() && wayland_pacing::Begin(window)) ||
                        (x11_present::IsOpen() && x11_vsync::Begin(window));
  return {.followed = followed, .period = RefreshPeriod(window)};
}

bool AwaitDisplay(std::chrono::steady_clock::time_point deadline) {
  return wayland_present::IsOpen() ? wayland_pacing::Await(deadline) : x11_vsync::Await(deadline);
}

std::optional<std::chrono::nanoseconds> DisplayRefreshPeriod() {
  SDL_Window* window = MainWindow();
  return window == nullptr ? std::nullopt : RefreshPeriod(window);
}

std::optional<std::chrono::steady_clock::time_point> DisplaySignalTime() {
  return wayland_present::IsOpen() ? wayland_pacing::SignalTime()
         : x11_present::IsOpen()   ? x11_vsync::SignalTime()
                                   : std::nullopt;
}

void CloseDisplayPacing() {
  const char* debug = SDL_getenv("QUORVEL_DEBUG_PRESENT");
  const DisplayPacingCounts counts = DisplayPacing();
  if (debug != nullptr && std::string_view(debug) == "1" && counts.frames > 0) {
    std::cerr << "pacing: " << counts.frames << " frames started late for a refresh, "
              << counts.misses << " missed it, margin "
              << std::chrono::duration<double, std::milli>(counts.margin).count() << " ms"
              << std::endl;
  }
  wayland_pacing::Close();
  x11_vsync::Close();
}
