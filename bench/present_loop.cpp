// The window benchmark's anchor: a window the size of the screen, as the game opens it, that
// only presents the same surface over and over, pumping events between presents as the game's
// loop does. The presentation path comes from the environment
// (SDL_FRAMEBUFFER_ACCELERATION), so both paths can be measured; it runs until closed.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct SdlSession {
  SdlSession() : ok(SDL_Init(SDL_INIT_VIDEO) == 0) {}
  ~SdlSession() { SDL_Quit(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  bool ok;  // SDL started
};

struct WindowCloser {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

int Fail(const char* what) {
  std::fprintf(stderr, "present_loop: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main() {
  const SdlSession sdl;
  if (!sdl.ok) {
    return Fail("cannot start SDL");
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return Fail("cannot read the screen's size");
  }
  const std::unique_ptr<SDL_Window, WindowCloser> window(SDL_CreateWindow(
      "present_loop", usable.x, usable.y, usable.w, usable.h, SDL_WINDOW_BORDERLESS));
  SDL_Surface* screen = window ? SDL_GetWindowSurface(window.get()) : nullptr;
  if (screen == nullptr) {
    return Fail("cannot open a window to draw into");
  }
  // A grey picture, so the server has real pixels to take.
  SDL_LockSurface(screen);
  std::memset(screen->pixels, 0x80, static_cast<std::size_t>(screen->pitch) * screen->h);
  SDL_UnlockSurface(screen);
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) {
        return 0;
      }
    }
    SDL_UpdateWindowSurface(window.get());
  }
}
