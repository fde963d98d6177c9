#include "x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "backend.h"
#include "raster.h"
#include "x11_connection_loss.h"
#include "x11_pixel_format.h"
#include "x11_zoom.h"

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xlib reports errors through one handler for the whole process. This one, set only around
// the attach, notes that the server refused it (a server on another machine does).
bool attachRefused = false;
int NoteRefusal(Display* /*display*/, XErrorEvent* /*error*/) {
  attachRefused = true;
  return 0;
}

// An image whose pixels live in a shared-memory segment that the server has attached too.
class SharedImage {
 public:
  SharedImage(Display* display, const XWindowAttributes& window, int width, int height)
      : display_(display),
        image_(XShmCreateImage(display, window.visual, static_cast<unsigned>(window.depth), ZPixmap,
                               nullptr, &segment_, static_cast<unsigned>(width),
                               static_cast<unsigned>(height))) {
    if (image_ == nullptr) {
      return;
    }
    segment_.shmid = shmget(IPC_PRIVATE, Bytes(), IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
      return;
    }
    void* const memory = shmat(segment_.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void*>(-1)) {
      segment_.shmaddr = image_->data = static_cast<char*>(memory);
      attachRefused = false;
      const auto previous = XSetErrorHandler(NoteRefusal);
      attached_ = XShmAttach(display, &segment_) != 0;
      XSync(display, False);
      XSetErrorHandler(previous);
      attached_ = attached_ && !attachRefused;
    }
    // Gone for good once both sides have let go, however this process ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }

  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  ~SharedImage() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      XSync(display_, False);
    }
    if (segment_.shmaddr != nullptr) {
      shmdt(segment_.shmaddr);
    }
    if (image_ != nullptr) {
      image_->data = nullptr;  // the segment, not the image's to free
      XDestroyImage(image_);
    }
  }

  // Attached on both sides, and made of 32-bit words in this processor's byte order.
  bool Usable() const {
    return attached_ && image_->bits_per_pixel == 32 &&
           (image_->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  }

  XImage& Image() const { return *image_; }
  std::size_t Bytes() const {
    return static_cast<std::size_t>(image_->bytes_per_line) *
           static_cast<std::size_t>(image_->height);
  }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_;
  bool attached_ = false;
};

// Waits for the frame in flight; given to the drawing area's store, which calls it before it
// writes into the shared image.
void AwaitShownFrame();

class Presenter {
 public:
  Presenter(std::unique_ptr<Display, DisplayCloser> display, Window window,
            const XWindowAttributes& attributes, int scale)
      : display_(std::move(display)),
        window_(window),
        attributes_(attributes),
        completion_(XShmGetEventBase(display_.get()) + ShmCompletion) {
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = BlackPixel(display_.get(), XScreenNumberOfScreen(attributes.screen));
    gc_ = XCreateGC(display_.get(), window_, GCGraphicsExposures | GCForeground, &values);
    if (!x11_present::HoldsGameWords(*attributes.visual)) {
      converter_ = std::make_unique<x11_present::PixelFormat>(*attributes.visual, scale);
    } else if (scale > 1) {
      zoom_ = std::make_unique<x11_present::Zoom>(display_.get(), window_, attributes_);
    }
  }

  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  ~Presenter() {
    AwaitShown();
    if (host_ != 0) {
      raster::PlacePixels(host_, {});
    }
    image_.reset();
    zoom_.reset();
    XFreeGC(display_.get(), gc_);
  }

  // Whether the server takes an image of this size from shared memory.
  bool Shares(int width, int height) {
    const SharedImage trial(display_.get(), attributes_, width, height);
    return trial.Usable();
  }

  // The store's pixels in shared memory: moved there at first and after the store was resized,
  // which moved them back. False when no image of its size can be shared.
  bool Host(std::int32_t hdc, const raster::ReadOnlyView& view) {
    if (converter_) {
      return Convert(view);
    }
    if (image_ && host_ == hdc && view.pixels == Words(image_->Image())) {
      return true;
    }
    AwaitShown();
    raster::PlacePixels(host_, {});
    host_ = 0;
    image_ = std::make_unique<SharedImage>(display_.get(), attributes_, view.width, view.height);
    XImage& image = image_->Image();
    if (!image_->Usable() || image.bytes_per_line != view.width * 4 ||
        !raster::PlacePixels(hdc, {Words(image), image_->Bytes() / 4}, AwaitShownFrame)) {
      image_.reset();
      return false;
    }
    host_ = hdc;
    return true;
  }

  // Where the window's pixels are not the store's words, the store keeps its own memory, and
  // each frame is converted (and zoomed) into a shared image once the server has finished
  // with the last.
  bool Convert(const raster::ReadOnlyView& view) {
    AwaitShown();
    const int width = view.width * converter_->Scale();
    const int height = view.height * converter_->Scale();
    if (!image_ || image_->Image().width != width || image_->Image().height != height) {
      image_ = std::make_unique<SharedImage>(display_.get(), attributes_, width, height);
    }
    if (!image_->Usable()) {
      image_.reset();
      return false;
    }
    converter_->Convert(view, image_->Image());
    return true;
  }

  // width x height of the image at scale x (the scale the presenter was made for, 1 or
  // above), within the window.
  void Present(int width, int height, int windowWidth, int windowHeight, int scale) {
    PaintUncovered(width * scale, height * scale, windowWidth, windowHeight);
    // One frame in flight at most, should the pass not have drawn into the image.
    AwaitShown();
    if (zoom_) {
      zoom_->Show(image_->Image(), gc_, width, height, scale);
    } else {
      XShmPutImage(display_.get(), window_, gc_, &image_->Image(), 0, 0, 0, 0,
                   static_cast<unsigned>(width * scale), static_cast<unsigned>(height * scale),
                   True);
    }
    XFlush(display_.get());
    inFlight_ = true;
  }

  // Whatever of the window the image leaves uncovered is black, painted when that changes.
  void PaintUncovered(int width, int height, int windowWidth, int windowHeight) {
    if (width != shownWidth_ || height != shownHeight_ || windowWidth != windowWidth_ ||
        windowHeight != windowHeight_) {
      std::array<XRectangle, 2> uncovered{
          XRectangle{Short(width), 0, Length(windowWidth - width), Length(windowHeight)},
          XRectangle{0, Short(height), Length(width), Length(windowHeight - height)}};
      XFillRectangles(display_.get(), window_, gc_, uncovered.data(), uncovered.size());
      shownWidth_ = width;
      shownHeight_ = height;
      windowWidth_ = windowWidth;
      windowHeight_ = windowHeight;
    }
  }

  // Until the server has finished with the frame in flight, if any: it reports each finished
  // put. The store calls this before it next writes into the image, so the game's work up to
  // then runs while the server copies the frame.
  void AwaitShown() {
    while (inFlight_) {
      XEvent event{};
      XNextEvent(display_.get(), &event);
      inFlight_ = event.type != completion_;
    }
  }

 private:
  static std::uint32_t* Words(const XImage& image) {
    return reinterpret_cast<std::uint32_t*>(image.data);
  }
  static short Short(int value) { return static_cast<short>(std::clamp(value, 0, 32767)); }
  static unsigned short Length(int value) {
    return static_cast<unsigned short>(std::clamp(value, 0, 65535));
  }

  std::unique_ptr<Display, DisplayCloser> display_;
  Window window_;
  XWindowAttributes attributes_;
  int completion_;  // the event type of a finished put
  GC gc_ = nullptr;
  std::unique_ptr<SharedImage> image_;
  std::unique_ptr<x11_present::Zoom> zoom_;  // the server's zoom, for a scale above 1
  std::int32_t host_ = 0;                    // the surface whose store lives in image_, or 0
  bool inFlight_ = false;                    // a put of image_ the server has not reported finished
  int shownWidth_ = -1;                      // the part of the window the last frame covered
  int shownHeight_ = -1;
  int windowWidth_ = -1;
  int windowHeight_ = -1;

  // The conversion for a window whose pixels are not the store's words, or null.
  std::unique_ptr<x11_present::PixelFormat> converter_;
};

std::unique_ptr<Presenter> presenter;

void AwaitShownFrame() {
  if (presenter) {
    presenter->AwaitShown();
  }
}

// The window's X11 connection and id, if it has them.
bool X11Window(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

namespace x11_present {

std::string Open(SDL_Window* window, int scale) {
  Close();
  const char* asked = SDL_getenv("QUORVEL_PRESENT");
  if (asked != nullptr && std::strcmp(asked, "surface") == 0) {
    return "QUORVEL_PRESENT=surface";
  }
  SDL_SysWMinfo info{};
  if (!X11Window(window, info)) {
    return "not an X11 window";
  }
  std::unique_ptr<Display, DisplayCloser> display(
      XOpenDisplay(XDisplayString(info.info.x11.display)));
  if (!display) {
    return "cannot open a second connection to the X server";
  }
  EndOnLoss(display.get());
  EndOnRefusal(display.get());
  if (XShmQueryExtension(display.get()) == False) {
    return "the X server has no MIT-SHM extension";
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display.get(), info.info.x11.window, &attributes) == 0) {
    return "cannot read the window's pixel format";
  }
  if (!HoldsGameWords(*attributes.visual) && !Converts(display.get(), attributes)) {
    return "the window's pixels are neither 0x00RRGGBB words nor 32-bit TrueColor words";
  }
  if (scale > 1 && HoldsGameWords(*attributes.visual) &&
      !Zoom::Possible(display.get(), attributes)) {
    return "the X server has no RENDER extension to zoom with";
  }
  auto made =
      std::make_unique<Presenter>(std::move(display), info.info.x11.window, attributes, scale);
  if (!made->Shares(1, 1)) {
    return "the X server shares no memory with this process (a remote display?)";
  }
  presenter = std::move(made);
  return {};
}

bool IsOpen() {
  return presenter != nullptr;
}

void Present(std::int32_t hdc, int windowWidth, int windowHeight, int scale) {
  const raster::ReadOnlyView view = raster::ReadView(hdc);
  if (!presenter || view.width <= 0 || view.height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
    return;
  }
  if (!presenter->Host(hdc, view)) {
    ReportFatalError("Cannot draw into the window: the X server shares no memory of " +
                     std::to_string(view.width) + " x " + std::to_string(view.height) +
                     " pixels with this process");
  }
  presenter->Present(std::min(view.width, windowWidth / scale),
                     std::min(view.height, windowHeight / scale), windowWidth, windowHeight, scale);
}

void Close() {
  presenter.reset();
  EndOnRefusal(nullptr);
}

}  // namespace x11_present
