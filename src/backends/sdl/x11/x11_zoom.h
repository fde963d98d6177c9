// The X server zooms the frame: the game's image is put into a pixmap of its own size, and
// the RENDER extension draws that pixmap onto the window with each pixel as a scale x scale
// block (a nearest-neighbour transform), on the server's own core.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

namespace x11_present {

class Zoom {
 public:
  // Whether the server can zoom for window at all: it has RENDER and a format for its visual.
  static bool Possible(Display* display, const XWindowAttributes& window);

  Zoom(Display* display, Window window, const XWindowAttributes& attributes);
  Zoom(const Zoom&) = delete;
  Zoom& operator=(const Zoom&) = delete;
  ~Zoom();

  // Sends image's top-left width x height pixels to the window at scale x. The server
  // reports the frame done with a shared-memory completion event once it has zoomed it: a
  // put of one pixel, asked after the zoom, which the server handles only after it.
  void Show(XImage& image, GC gc, int width, int height, int scale);

 private:
  void Fit(int width, int height);
  void Release();

  Display* display_;
  Window window_;
  int depth_;
  XRenderPictFormat* format_;
  Picture shown_;       // the window, drawn into
  Pixmap marker_;       // one pixel, whose put reports the zoom done
  Pixmap frame_ = 0;    // the image's pixels on the server, frameWidth_ x frameHeight_
  Picture source_ = 0;  // frame_, read through the zoom's transform
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int scale_ = 0;  // the transform's, set on source_
};

}  // namespace x11_present
