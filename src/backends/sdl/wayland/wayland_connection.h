// Our side of SDL's Wayland connection: an event queue of our own on SDL's display, the
// compositor's wl_shm, its outputs' scales and sizes, and what a surface of our own over SDL's
// needs at a fractional scale.
//
// It is made once and kept until the process ends, never released: the compositor names every
// wl_output a client has bound in the enter and leave events of that client's surfaces, SDL's
// included, and SDL 2.26 crashes on a leave that names an output released meanwhile. Its
// objects go with SDL's connection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace wayland_present {

class Connection {
 public:
  struct Output {
    std::uint32_t name;  // the registry's name for it
    wl_output* output;
    std::int32_t scale = 1;
    std::int32_t modeWidth = 0;  // of its current mode, in device pixels
    std::int32_t modeHeight = 0;
    bool turned = false;            // by a quarter turn, so the mode's height is the width shown
    std::int32_t logicalWidth = 0;  // in the compositor's units, from xdg-output
    zxdg_output_v1* logical = nullptr;
    bool plugged = true;  // until the registry says it went
  };

  // The connection on SDL's display, made at the first call; null when SDL's display is
  // another than the one it was made on.
  static Connection* On(wl_display* display);

  wl_display* Display() const { return display_; }
  wl_shm* Shm() const { return shm_; }
  wl_event_queue* Queue() const { return queue_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  wp_viewporter* Viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return fractionalScales_; }

  // Whether the compositor offers a surface of our own over SDL's with a viewport.
  bool OffersViewports() const {
    return compositor_ != nullptr && subcompositor_ != nullptr && viewporter_ != nullptr;
  }

  // Whether it also tells each surface its preferred fractional scale.
  bool OffersFractionalScales() const { return OffersViewports() && fractionalScales_ != nullptr; }

  // The largest of the outputs' scales, at least 1: SDL 2 does not tell which output the
  // window is on.
  std::int32_t OutputScale() const;

  // The largest of the outputs' scales in 120ths, read off their current modes against their
  // logical sizes (ScaleFromOutputSizes); 0 where the compositor tells no logical size.
  std::int32_t ScaleFromSizes() const;

  // Device pixels per unit of a client's sizes when it takes a display to be displayWidth
  // units wide: the output's scale where that is the output's logical width, 1 where it is the
  // width of the output's current mode in device pixels. The largest scale when no output
  // has either width.
  std::int32_t PixelsPerUnit(int displayWidth) const;

  // Whether an output's current mode is displayWidth device pixels wide.
  bool CountsDevicePixels(int displayWidth) const;

  // Takes in what the compositor has sent so far without waiting; SDL's own events land in
  // SDL's queue, for its next pump.
  void ReadWithoutWaiting();

  // Until the compositor has answered every request made so far.
  void Roundtrip();

 private:
  explicit Connection(wl_display* display);

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void OnGlobalRemoved(void* data, wl_registry* registry, std::uint32_t name);
  void FollowLogicalSize(Output& output);

  wl_display* display_;
  wl_event_queue* queue_;
  wl_display* wrapper_;  // the display as a proxy on our queue
  wl_registry* registry_;
  wl_shm* shm_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
  zxdg_output_manager_v1* outputSizes_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;  // each its listener's data, so not moved
};

}  // namespace wayland_present
