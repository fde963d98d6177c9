// The two ways a frame of the game's 0x00RRGGBB words can reach a window whose pixels are
// others (an X screen of depth 30): the server converts (the frame put into a depth-24 pixmap
// and composited onto the window through RENDER), or the game's core converts, with the
// game's own PixelFormat, into a shared image of the window's format that the server puts as
// it is. Each frame waits for the server to have drawn it. Plain Xlib, no toolkit.
// Usage: deep_colour [FRAMES]  (on the display's default visual, after 10 frames of warm-up;
// prints milliseconds a frame each way)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "x11_pixel_format.h"
#include "x11_shared_image.h"

namespace {

constexpr int Warmup = 10;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Milliseconds a frame of `frame`, after the warm-up.
double MillisecondsPerFrame(long frames, const std::function<void()>& frame) {
  for (int i = 0; i < Warmup; ++i) {
    frame();
  }
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < frames; ++i) {
    frame();
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  int base = 0;
  if (!display || !XShmQueryExtension(display.get()) ||
      !XRenderQueryExtension(display.get(), &base, &base)) {
    std::fprintf(stderr, "deep_colour: no X display with MIT-SHM and RENDER\n");
    return 1;
  }
  Display* const x = display.get();
  const int screen = DefaultScreen(x);
  const int width = DisplayWidth(x, screen);
  const int height = DisplayHeight(x, screen);
  Visual* const visual = DefaultVisual(x, screen);
  const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 0, 0, 0);
  XMapWindow(x, window);
  XSync(x, False);
  std::vector<std::uint32_t> game(std::size_t(width) * height);
  for (std::size_t i = 0; i < game.size(); ++i) {
    game[i] = static_cast<std::uint32_t>(i * 2654435761U) & 0xFFFFFF;
  }

  const SharedImage words(x, visual, 24, width, height);
  std::memcpy(words.Image().data, game.data(), game.size() * 4);
  const Pixmap pixmap = XCreatePixmap(x, window, width, height, 24);
  const GC pixmapGc = XCreateGC(x, pixmap, 0, nullptr);
  const Picture source =
      XRenderCreatePicture(x, pixmap, XRenderFindStandardFormat(x, PictStandardRGB24), 0, nullptr);
  const Picture shown =
      XRenderCreatePicture(x, window, XRenderFindVisualFormat(x, visual), 0, nullptr);
  const double server = MillisecondsPerFrame(frames, [&] {
    XShmPutImage(x, pixmap, pixmapGc, &words.Image(), 0, 0, 0, 0, width, height, False);
    XRenderComposite(x, PictOpSrc, source, None, shown, 0, 0, 0, 0, 0, 0, width, height);
    XSync(x, False);
  });

  const SharedImage converted(x, visual, DefaultDepth(x, screen), width, height);
  const x11_present::PixelFormat format(*visual, 1);
  const raster::ReadOnlyView view{game.data(), width, height, width};
  const GC windowGc = XCreateGC(x, window, 0, nullptr);
  const double core = MillisecondsPerFrame(frames, [&] {
    format.Convert(view, converted.Image());
    XShmPutImage(x, window, windowGc, &converted.Image(), 0, 0, 0, 0, width, height, False);
    XSync(x, False);
  });
  const double conversion =
      MillisecondsPerFrame(frames, [&] { format.Convert(view, converted.Image()); });
  std::printf(
      "deep_colour: %dx%d at depth %d: the server converts %.2f ms a frame, the game's "
      "core %.2f ms (%.2f ms of it the conversion)\n",
      width, height, DefaultDepth(x, screen), server, core, conversion);
  return 0;
}
