#include "sdl_density.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "display_scale.h"
#include "wayland/wayland_present.h"

std::int32_t DisplayScaleOf(SDL_Window* window) {
  if (wayland_present::IsOpen()) {
    return wayland_present::DeviceScale();
  }
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return display_scale::Smallest;
  }
  // The resources as the server held them when SDL connected, as every X program reads them.
  const char* resources = XResourceManagerString(info.info.x11.display);
  return display_scale::FromXResources(resources != nullptr ? resources : "");
}
