// SDL's objects owned the RAII way.
#pragma once

#include <SDL.h>

#include <memory>

struct WindowCloser {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

using WindowHandle = std::unique_ptr<SDL_Window, WindowCloser>;

struct SurfaceCloser {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceCloser>;
