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

struct GameControllerCloser {
  void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};

using GameControllerHandle = std::unique_ptr<SDL_GameController, GameControllerCloser>;

struct JoystickCloser {
  void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
};

using JoystickHandle = std::unique_ptr<SDL_Joystick, JoystickCloser>;
