#include "wayland_connection_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>
#include <string>

#include "end_at_once.h"

namespace wayland_present {

void EndIfLost(SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return;
  }
  EndIfLost(info.info.wl.display);
}

void EndIfLost(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error != 0) {
    EndWithoutDisplay(std::string("the connection to the Wayland compositor was lost (") +
                      std::strerror(error) + "); the game ends");
  }
}

}  // namespace wayland_present
