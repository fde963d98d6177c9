// SDL's objects owned the RAII way.
#pragma once

#include <SDL.h>

#include <memory>

struct WindowCloser {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

using WindowHandle = std::unique_ptr<SDL_Window, WindowCloser>;
