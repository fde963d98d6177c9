#include "x11_zoom.h"

#include <X11/extensions/XShm.h>

namespace x11_present {

bool Zoom::Possible(Display* display, const XWindowAttributes& window) {
  int eventBase = 0;
  int errorBase = 0;
  return XRenderQueryExtension(display, &eventBase, &errorBase) != False &&
         XRenderFindVisualFormat(display, window.visual) != nullptr;
}

Zoom::Zoom(Display* display, Window window, const XWindowAttributes& attributes)
    : display_(display),
      window_(window),
      depth_(attributes.depth),
      format_(XRenderFindVisualFormat(display, attributes.visual)),
      shown_(XRenderCreatePicture(display, window, format_, 0, nullptr)),
      marker_(XCreatePixmap(display, window, 1, 1, static_cast<unsigned>(depth_))) {}

Zoom::~Zoom() {
  Release();
  XFreePixmap(display_, marker_);
  XRenderFreePicture(display_, shown_);
}

void Zoom::Show(XImage& image, GC gc, int width, int height, int scale) {
  Fit(width, height);
  if (scale != scale_) {
    // Each window pixel reads the frame at its own position divided by the scale; the
    // nearest filter takes the pixel that position falls in, so each is an exact block.
    const XFixed inverse = XDoubleToFixed(1.0 / scale);
    XTransform transform{{{inverse, 0, 0}, {0, inverse, 0}, {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(display_, source_, &transform);
    XRenderSetPictureFilter(display_, source_, FilterNearest, nullptr, 0);
    scale_ = scale;
  }
  XShmPutImage(display_, frame_, gc, &image, 0, 0, 0, 0, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
  XRenderComposite(display_, PictOpSrc, source_, None, shown_, 0, 0, 0, 0, 0, 0,
                   static_cast<unsigned>(width * scale), static_cast<unsigned>(height * scale));
  XShmPutImage(display_, marker_, gc, &image, 0, 0, 0, 0, 1, 1, True);
}

// A pixmap and picture of the frame's size, made anew when the size changes.
void Zoom::Fit(int width, int height) {
  if (width == frameWidth_ && height == frameHeight_) {
    return;
  }
  Release();
  frame_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), static_cast<unsigned>(depth_));
  source_ = XRenderCreatePicture(display_, frame_, format_, 0, nullptr);
  frameWidth_ = width;
  frameHeight_ = height;
  scale_ = 0;
}

void Zoom::Release() {
  if (source_ != 0) {
    XRenderFreePicture(display_, source_);
    XFreePixmap(display_, frame_);
  }
  source_ = 0;
  frame_ = 0;
}

}  // namespace x11_present
