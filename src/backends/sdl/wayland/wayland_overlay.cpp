#include "wayland_overlay.h"

#include <wayland-client.h>

#include <algorithm>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland_pacing.h"

namespace wayland_present {

namespace {

constexpr wp_fractional_scale_v1_listener PreferredScaleListener{
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1* /*scale*/, std::uint32_t scale) {
          *static_cast<std::int32_t*>(data) = static_cast<std::int32_t>(scale);
        },
};

void DamageWhole(wl_surface* surface, const ShmBuffer& buffer) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, 0, 0, buffer.Width(), buffer.Height());
  } else {
    wl_surface_damage(surface, 0, 0, buffer.Width(), buffer.Height());
  }
}

}  // namespace

Overlay::Overlay(Connection& connection, wl_surface* parent)
    : connection_(connection),
      parent_(parent),
      surface_(wl_compositor_create_surface(connection.Compositor())),
      subsurface_(wl_subcompositor_get_subsurface(connection.Subcompositor(), surface_, parent)),
      viewport_(wp_viewporter_get_viewport(connection.Viewporter(), surface_)) {
  if (connection.OffersFractionalScales()) {
    fractionalScale_ = wp_fractional_scale_manager_v1_get_fractional_scale(
        connection.FractionalScales(), surface_);
    wp_fractional_scale_v1_add_listener(fractionalScale_, &PreferredScaleListener, &preferred_);
  }
  // Its own commits show at once, without waiting for SDL's surface to commit.
  wl_subsurface_set_desync(subsurface_);
  wl_region* nowhere = wl_compositor_create_region(connection.Compositor());
  wl_surface_set_input_region(surface_, nowhere);
  wl_region_destroy(nowhere);
  wl_surface_commit(surface_);
  connection_.Roundtrip();
}

Overlay::~Overlay() {
  Hide();
  if (fractionalScale_ != nullptr) {
    wp_fractional_scale_v1_destroy(fractionalScale_);
  }
  wp_viewport_destroy(viewport_);
  wl_subsurface_destroy(subsurface_);
  wl_surface_destroy(surface_);
  cover_.reset();
  wl_display_flush(connection_.Display());
}

void Overlay::Show(ShmBuffer& buffer, int logicalWidth, int logicalHeight) {
  // A destination of no width is a protocol error, which would end the connection.
  const int width = std::max(logicalWidth, 1);
  const int height = std::max(logicalHeight, 1);
  CoverParent(width, height);
  wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
  wp_viewport_set_destination(viewport_, width, height);
  DamageWhole(surface_, buffer);
  // The game's frames are on this surface, so --vsync follows its frame callbacks.
  wayland_pacing::BeforeCommit(surface_);
  wl_surface_commit(surface_);
}

void Overlay::Hide() {
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  wl_surface_attach(parent_, nullptr, 0, 0);
  wl_surface_commit(parent_);
}

// Only when the logical size changes: the compositor keeps showing the buffer committed last.
void Overlay::CoverParent(int logicalWidth, int logicalHeight) {
  if (cover_ && cover_->Width() == logicalWidth && cover_->Height() == logicalHeight) {
    return;
  }
  auto cover = std::make_unique<ShmBuffer>(connection_.Shm(), logicalWidth, logicalHeight);
  if (!cover->Usable()) {
    return;
  }
  std::ranges::fill(cover->Words(), 0);
  wl_surface_attach(parent_, cover->Buffer(), 0, 0);
  wl_surface_set_buffer_scale(parent_, 1);
  DamageWhole(parent_, *cover);
  wl_surface_commit(parent_);
  // The one replaced goes only now that another is committed in its place.
  cover_ = std::move(cover);
}

}  // namespace wayland_present
