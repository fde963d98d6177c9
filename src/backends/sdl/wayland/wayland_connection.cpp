#include "wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <string_view>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland_connection_loss.h"
#include "wayland_layout.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace wayland_present {

namespace {

// The output's current mode, turn and scale, as the compositor reports them.
constexpr wl_output_listener OutputListener{
    .geometry =
        [](void* data, wl_output* /*output*/, std::int32_t /*x*/, std::int32_t /*y*/,
           std::int32_t /*millimetresWide*/, std::int32_t /*millimetresHigh*/,
           std::int32_t /*subpixel*/, const char* /*make*/, const char* /*model*/,
           std::int32_t transform) {
          static_cast<Connection::Output*>(data)->turned = (transform & 1) != 0;
        },
    .mode =
        [](void* data, wl_output* /*output*/, std::uint32_t flags, std::int32_t width,
           std::int32_t height, std::int32_t /*refresh*/) {
          if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
            static_cast<Connection::Output*>(data)->modeWidth = width;
            static_cast<Connection::Output*>(data)->modeHeight = height;
          }
        },
    .done = [](void*, wl_output*) {},
    .scale =
        [](void* data, wl_output* /*output*/, std::int32_t factor) {
          static_cast<Connection::Output*>(data)->scale = std::max(factor, 1);
        },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// The output's logical width, as xdg-output reports it.
constexpr zxdg_output_v1_listener LogicalSizeListener{
    .logical_position = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .logical_size =
        [](void* data, zxdg_output_v1* /*output*/, std::int32_t width, std::int32_t /*height*/) {
          static_cast<Connection::Output*>(data)->logicalWidth = width;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// Binds the global at version 1 into held, unless one is held already.
template <typename Bound>
void BindOnce(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
              Bound*& held) {
  if (held == nullptr) {
    held = static_cast<Bound*>(wl_registry_bind(registry, name, &interface, 1));
  }
}

// Made once; its Wayland objects are never released (see the header), so that at exit only
// its memory goes.
Connection* made = nullptr;

}  // namespace

Connection* Connection::On(wl_display* display) {
  if (made == nullptr) {
    static Connection connection(display);
    made = &connection;
  }
  return made->display_ == display ? made : nullptr;
}

Connection::Connection(wl_display* display)
    : display_(display),
      queue_(wl_display_create_queue(display)),
      wrapper_(static_cast<wl_display*>(wl_proxy_create_wrapper(display))) {
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
  registry_ = wl_display_get_registry(wrapper_);
  static constexpr wl_registry_listener RegistryListener{.global = OnGlobal,
                                                         .global_remove = OnGlobalRemoved};
  wl_registry_add_listener(registry_, &RegistryListener, this);
  // Once for the globals, once more for the outputs' first reports.
  Roundtrip();
  Roundtrip();
}

std::int32_t Connection::OutputScale() const {
  std::int32_t largest = 1;
  for (const auto& output : outputs_) {
    if (output->plugged) {
      largest = std::max(largest, output->scale);
    }
  }
  return largest;
}

std::int32_t Connection::ScaleFromSizes() const {
  std::int32_t largest = 0;
  for (const auto& output : outputs_) {
    if (output->plugged) {
      const std::int32_t shown = output->turned ? output->modeHeight : output->modeWidth;
      largest = std::max(largest, ScaleFromOutputSizes(shown, output->logicalWidth));
    }
  }
  return largest;
}

std::int32_t Connection::PixelsPerUnit(int displayWidth) const {
  for (const auto& output : outputs_) {
    if (output->plugged && output->modeWidth == displayWidth) {
      return 1;
    }
    if (output->plugged && output->modeWidth == displayWidth * output->scale) {
      return output->scale;
    }
  }
  return OutputScale();
}

bool Connection::CountsDevicePixels(int displayWidth) const {
  return std::ranges::any_of(outputs_, [displayWidth](const auto& output) {
    return output->plugged && output->modeWidth == displayWidth;
  });
}

void Connection::ReadWithoutWaiting() {
  while (wl_display_prepare_read_queue(display_, queue_) != 0) {
    // A failed connection dispatches nothing more, and the queue would never empty.
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) {
      EndIfLost(display_);
      return;
    }
  }
  wl_display_flush(display_);
  pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&ready, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_queue_pending(display_, queue_);
}

void Connection::Roundtrip() {
  wl_display_roundtrip_queue(display_, queue_);
}

void Connection::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t version) {
  auto& self = *static_cast<Connection*>(data);
  const std::string_view kind = interface;
  if (kind == wl_shm_interface.name) {
    BindOnce(registry, name, wl_shm_interface, self.shm_);
  } else if (kind == wl_compositor_interface.name) {
    BindOnce(registry, name, wl_compositor_interface, self.compositor_);
  } else if (kind == wl_subcompositor_interface.name) {
    BindOnce(registry, name, wl_subcompositor_interface, self.subcompositor_);
  } else if (kind == wp_viewporter_interface.name) {
    BindOnce(registry, name, wp_viewporter_interface, self.viewporter_);
  } else if (kind == wp_fractional_scale_manager_v1_interface.name) {
    BindOnce(registry, name, wp_fractional_scale_manager_v1_interface, self.fractionalScales_);
  } else if (kind == zxdg_output_manager_v1_interface.name) {
    BindOnce(registry, name, zxdg_output_manager_v1_interface, self.outputSizes_);
    for (const auto& output : self.outputs_) {
      self.FollowLogicalSize(*output);
    }
  } else if (kind == wl_output_interface.name && version >= WL_OUTPUT_SCALE_SINCE_VERSION) {
    auto* output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, WL_OUTPUT_SCALE_SINCE_VERSION));
    self.outputs_.push_back(std::make_unique<Output>(Output{name, output}));
    wl_output_add_listener(output, &OutputListener, self.outputs_.back().get());
    self.FollowLogicalSize(*self.outputs_.back());
  }
}

// Once the compositor has offered both the output and xdg-output, in either order.
void Connection::FollowLogicalSize(Output& output) {
  if (outputSizes_ != nullptr && output.logical == nullptr) {
    output.logical = zxdg_output_manager_v1_get_xdg_output(outputSizes_, output.output);
    zxdg_output_v1_add_listener(output.logical, &LogicalSizeListener, &output);
  }
}

// An output unplugged no longer counts; its object and the scale its listener writes stay
// (see the header).
void Connection::OnGlobalRemoved(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  for (const auto& output : static_cast<Connection*>(data)->outputs_) {
    if (output->name == name) {
      output->plugged = false;
    }
  }
}

}  // namespace wayland_present
