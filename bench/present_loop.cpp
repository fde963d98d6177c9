// The window benchmark's anchor: a window the size of the screen, as the game opens it, that
// only presents the same surface over and over, pumping events between presents as the game's
// loop does. The presentation path comes from the environment
// (SDL_FRAMEBUFFER_ACCELERATION), so both paths can be measured; it runs until closed.
//
// With --copy-view each frame first copies the window's worth of rows out of a map-sized
// picture straight into the window surface: the least a frame of the game can cost, were the
// drawing area's image to live in the window surface itself.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

constexpr int MapSide = 2400;

// The rows of the window, taken from the middle of the map, one row after another.
void CopyView(const std::vector<std::uint32_t>& map, SDL_Surface& screen) {
  const int width = std::min(screen.w, MapSide);
  const int height = std::min(screen.h, MapSide);
  const std::uint32_t* from = map.data() + (MapSide - height) / 2 * MapSide + (MapSide - width) / 2;
  for (int y = 0; y < height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(screen.pixels) + std::ptrdiff_t{y} * screen.pitch,
                from + std::ptrdiff_t{y} * MapSide, static_cast<std::size_t>(width) * 4);
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "present_loop: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool copyView = argc > 1 && std::string_view(argv[1]) == "--copy-view";
  const std::vector<std::uint32_t> map(copyView ? std::size_t{MapSide} * MapSide : 0, 0x00406080);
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
    if (copyView) {
      CopyView(map, *screen);
    }
    SDL_UpdateWindowSurface(window.get());
  }
}
