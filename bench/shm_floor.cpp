// The floor a frame of the game can reach on an X server: each frame copies one screen-sized
// view out of a map-sized picture into a shared-memory image, puts it on a window covering the
// screen and waits for the server to have drawn it. Plain Xlib and MIT-SHM, no toolkit.
// Usage: shm_floor [FRAMES]  (after 30 frames of warm-up; prints the frames per second)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "x11_shared_image.h"

namespace {

constexpr int MapSide = 2400;
constexpr int Warmup = 30;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

int Fail(const char* what) {
  std::fprintf(stderr, "shm_floor: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display || !XShmQueryExtension(display.get())) {
    return Fail("no X display with the MIT-SHM extension");
  }
  Display* const x = display.get();
  const int screen = DefaultScreen(x);
  const int width = DisplayWidth(x, screen);
  const int height = DisplayHeight(x, screen);
  const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 0, 0, 0);
  XSelectInput(x, window, StructureNotifyMask);
  XMapWindow(x, window);
  for (XEvent event{}; event.type != MapNotify;) {
    XNextEvent(x, &event);
  }
  const SharedImage shared(x, DefaultVisual(x, screen), DefaultDepth(x, screen), width, height);
  XImage* const image = &shared.Image();
  const std::vector<std::uint32_t> map(std::size_t{MapSide} * MapSide, 0x00406080);
  const std::uint32_t* view = map.data() + (MapSide - height) / 2 * MapSide + (MapSide - width) / 2;
  const GC gc = DefaultGC(x, screen);
  auto start = std::chrono::steady_clock::now();
  for (long frame = -Warmup; frame < frames; ++frame) {
    if (frame == 0) {
      start = std::chrono::steady_clock::now();
    }
    for (int y = 0; y < height; ++y) {
      std::memcpy(image->data + std::ptrdiff_t{y} * image->bytes_per_line,
                  view + std::ptrdiff_t{y} * MapSide, std::size_t(width) * 4);
    }
    XShmPutImage(x, window, gc, image, 0, 0, 0, 0, width, height, False);
    XSync(x, False);
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("shm_floor: %ld frames of %dx%d in %.3f s, %.1f frames per second\n", frames, width,
              height, seconds.count(), static_cast<double>(frames) / seconds.count());
  return 0;
}
