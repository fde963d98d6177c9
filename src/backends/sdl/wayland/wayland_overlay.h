// A surface of our own over SDL's window surface, at a fractional scale: a viewport that shows
// a buffer of the window's device pixels over its logical size, so that nothing is scaled on
// the way to the screen, and the compositor's preferred scale where it tells one.
//
// SDL 3 makes its own viewport and fractional-scale objects on its surface, and a second one of
// either on the same surface is a protocol error that ends the connection; a subsurface carries
// ours. It has an empty input region, so the pointer and the keys still go to SDL's surface,
// which holds a black buffer of the window's logical size under it: a subsurface shows only
// while its parent has a buffer, and the parent takes input only where its buffer is.
#pragma once

#include <cstdint>
#include <memory>

#include "wayland_buffer.h"
#include "wayland_connection.h"

struct wl_subsurface;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace wayland_present {

class Overlay {
 public:
  // Needs connection.OffersViewports(). parent is SDL's surface.
  Overlay(Connection& connection, wl_surface* parent);
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;
  ~Overlay();

  // The compositor's preferred scale for the window in 120ths; 0 until it has told, and
  // where it offers no fractional scales.
  std::int32_t PreferredScale() const { return preferred_; }

  // buffer, of the window's device pixels, shown over logicalWidth x logicalHeight units.
  void Show(ShmBuffer& buffer, int logicalWidth, int logicalHeight);

  // Both surfaces show nothing, so that the buffers may go.
  void Hide();

 private:
  void CoverParent(int logicalWidth, int logicalHeight);

  Connection& connection_;
  wl_surface* parent_;  // SDL's, on SDL's queue; only requests are made on it
  wl_surface* surface_;
  wl_subsurface* subsurface_;
  wp_viewport* viewport_;
  wp_fractional_scale_v1* fractionalScale_ = nullptr;
  std::int32_t preferred_ = 0;
  std::unique_ptr<ShmBuffer> cover_;  // the parent's black buffer, of the logical size
};

}  // namespace wayland_present
