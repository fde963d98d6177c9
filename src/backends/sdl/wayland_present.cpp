#include "wayland_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "raster.h"
#include "wayland_buffer.h"
#include "wayland_layout.h"

namespace wayland_present {

namespace {

constexpr std::size_t MostBuffers = 3;

// What the presents did, told on request when the window closes: how often a pass found every
// buffer held, and how often the image had to move to another buffer.
struct Counts {
  std::uint64_t presented = 0;
  std::uint64_t skipped = 0;
  std::uint64_t moves = 0;
  std::uint64_t buffersMade = 0;
};

struct Output {
  std::uint32_t name;  // the registry's name for it
  wl_output* output;
  std::int32_t scale = 1;
};

void MovedOff();

class Presenter {
 public:
  Presenter(wl_display* display, wl_surface* surface)
      : display_(display), surface_(surface), queue_(wl_display_create_queue(display)) {
    wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    // Once for the globals, once more for the outputs' first reports.
    wl_display_roundtrip_queue(display_, queue_);
    wl_display_roundtrip_queue(display_, queue_);
  }

  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  ~Presenter() {
    LetGo();
    // The surface shows nothing before its buffers go: sway 1.7 crashes when a buffer it shows
    // is destroyed, and the window then goes with the whole session.
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
    buffers_ = {};
    for (const auto& output : outputs_) {
      ReleaseOutput(output->output);
    }
    if (shm_ != nullptr) {
      wl_shm_destroy(shm_);
    }
    wl_registry_destroy(registry_);
    wl_proxy_wrapper_destroy(wrapper_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
  }

  bool HasShm() const { return shm_ != nullptr; }

  std::int32_t OutputScale() const {
    std::int32_t largest = 1;
    for (const auto& output : outputs_) {
      largest = std::max(largest, output->scale);
    }
    return largest;
  }

  // Takes in what the compositor has sent so far, releases above all, without waiting.
  void ReadWithoutWaiting() {
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
      wl_display_dispatch_queue_pending(display_, queue_);
    }
    wl_display_flush(display_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      // SDL's own events land in SDL's queue, for its next pump.
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    wl_display_dispatch_queue_pending(display_, queue_);
  }

  // Called before the store writes into the image: a buffer the compositor still holds is
  // left for one it has released, or for memory of the store's own when it holds all.
  void MoveOffHeldBuffer() {
    if (hostBuffer_ == nullptr || !hostBuffer_->Held()) {
      return;
    }
    ReadWithoutWaiting();
    if (!hostBuffer_->Held()) {
      return;
    }
    ShmBuffer* free = FreeBuffer(hostBuffer_->Width(), hostBuffer_->Height());
    if (free != nullptr && raster::PlacePixels(host_, free->Words(), MovedOff)) {
      hostBuffer_ = free;
      ++counts_.moves;
      return;
    }
    raster::PlacePixels(host_, {});
    hostBuffer_ = nullptr;
  }

  void Present(std::int32_t hdc, const raster::ReadOnlyView& view, int windowWidth,
               int windowHeight, int scale) {
    ReadWithoutWaiting();
    const Layout layout = LayoutFor(view, windowWidth, windowHeight, scale, OutputScale());
    if (layout.inPlace) {
      PresentInPlace(hdc, view, layout);
    } else {
      PresentZoomed(view, layout, scale);
    }
  }

  // The store's pixels back in memory of its own.
  void LetGo() {
    if (host_ != 0) {
      raster::PlacePixels(host_, {});
    }
    host_ = 0;
    hostBuffer_ = nullptr;
  }

  const Counts& TheCounts() const { return counts_; }

 private:
  void PresentInPlace(std::int32_t hdc, const raster::ReadOnlyView& view, const Layout& layout) {
    const bool hosted =
        host_ == hdc && hostBuffer_ != nullptr && view.pixels == hostBuffer_->Words().data();
    if (hosted && hostBuffer_->Held()) {
      return;  // not written since it was committed: the compositor shows it already
    }
    if (!hosted) {
      LetGo();
      ShmBuffer* free = FreeBuffer(view.width, view.height);
      if (free == nullptr) {
        ++counts_.skipped;
        return;
      }
      if (!raster::PlacePixels(hdc, free->Words(), MovedOff)) {
        ReportFatalError("Cannot draw into the window: the image cannot move into shared memory");
      }
      host_ = hdc;
      hostBuffer_ = free;
    }
    Commit(*hostBuffer_, layout.bufferScale);
  }

  void PresentZoomed(const raster::ReadOnlyView& view, const Layout& layout, int scale) {
    LetGo();
    ShmBuffer* free = FreeBuffer(layout.width, layout.height);
    if (free == nullptr) {
      ++counts_.skipped;
      return;
    }
    Zoom(view, free->Words(), layout.width, layout.height, scale);
    Commit(*free, layout.bufferScale);
  }

  void Commit(ShmBuffer& buffer, std::int32_t bufferScale) {
    wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
    // Set on every commit: SDL may set its own scale when the window is configured.
    wl_surface_set_buffer_scale(surface_, bufferScale);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface_, 0, 0, buffer.Width(), buffer.Height());
    } else {
      wl_surface_damage(surface_, 0, 0, buffer.Width(), buffer.Height());
    }
    wl_surface_commit(surface_);
    buffer.MarkHeld();
    wl_display_flush(display_);
    ++counts_.presented;
  }

  // A buffer of this size the compositor does not hold: one kept, else one made in a free
  // slot or in place of a released one of another size; none when all are held.
  ShmBuffer* FreeBuffer(int width, int height) {
    for (const auto& buffer : buffers_) {
      if (buffer && !buffer->Held() && buffer->Width() == width && buffer->Height() == height &&
          buffer.get() != hostBuffer_) {
        return buffer.get();
      }
    }
    for (auto& buffer : buffers_) {
      if (!buffer || (!buffer->Held() && buffer.get() != hostBuffer_)) {
        buffer = std::make_unique<ShmBuffer>(shm_, width, height);
        ++counts_.buffersMade;
        if (!buffer->Usable()) {
          ReportFatalError("Cannot draw into the window: no shared memory of " +
                           std::to_string(width) + " x " + std::to_string(height) + " pixels");
        }
        return buffer.get();
      }
    }
    return nullptr;
  }

  static void ReleaseOutput(wl_output* output) {
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output);
    } else {
      wl_output_destroy(output);
    }
  }

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
    auto& self = *static_cast<Presenter*>(data);
    const std::string_view kind = interface;
    if (kind == wl_shm_interface.name && self.shm_ == nullptr) {
      self.shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (kind == wl_output_interface.name && version >= WL_OUTPUT_SCALE_SINCE_VERSION) {
      const std::uint32_t bound = std::min<std::uint32_t>(version, WL_OUTPUT_RELEASE_SINCE_VERSION);
      auto* output =
          static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, bound));
      self.outputs_.push_back(std::make_unique<Output>(Output{name, output}));
      wl_output_add_listener(output, &OutputListener, &self.outputs_.back()->scale);
    }
  }

  static void OnGlobalRemoved(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& outputs = static_cast<Presenter*>(data)->outputs_;
    const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                   [name](const auto& output) { return output->name == name; });
    if (gone != outputs.end()) {
      ReleaseOutput((*gone)->output);
      outputs.erase(gone);
    }
  }

  static constexpr wl_registry_listener RegistryListener{.global = OnGlobal,
                                                         .global_remove = OnGlobalRemoved};
  static constexpr wl_output_listener OutputListener{
      .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t) {},
      .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
      .done = [](void*, wl_output*) {},
      .scale = [](void* data, wl_output* /*output*/,
                  std::int32_t factor) { *static_cast<std::int32_t*>(data) = std::max(factor, 1); },
      .name = [](void*, wl_output*, const char*) {},
      .description = [](void*, wl_output*, const char*) {},
  };

  wl_display* display_;
  wl_surface* surface_;  // SDL's, on SDL's queue; only requests are made on it
  wl_event_queue* queue_;
  wl_display* wrapper_ = nullptr;  // the display as a proxy on our queue
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;  // each its listener's data, so not moved
  std::array<std::unique_ptr<ShmBuffer>, MostBuffers> buffers_;
  std::int32_t host_ = 0;            // the surface whose store lives in hostBuffer_, or 0
  ShmBuffer* hostBuffer_ = nullptr;  // where that store's pixels are
  Counts counts_;
};

std::unique_ptr<Presenter> presenter;
std::int32_t reportedScale = 1;

void MovedOff() {
  if (presenter) {
    presenter->MoveOffHeldBuffer();
  }
}

bool DebugAsked() {
  const char* debug = SDL_getenv("QUORVEL_DEBUG_PRESENT");
  return debug != nullptr && std::string_view(debug) == "1";
}

}  // namespace

std::string Open(SDL_Window* window) {
  Close();
  const char* asked = SDL_getenv("QUORVEL_PRESENT");
  if (asked != nullptr && std::strcmp(asked, "surface") == 0) {
    return "QUORVEL_PRESENT=surface";
  }
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    return "not a Wayland window";
  }
  auto made = std::make_unique<Presenter>(info.info.wl.display, info.info.wl.surface);
  if (!made->HasShm()) {
    return "the compositor offers no wl_shm";
  }
  presenter = std::move(made);
  reportedScale = presenter->OutputScale();
  return {};
}

bool IsOpen() {
  return presenter != nullptr;
}

std::int32_t OutputScale() {
  return presenter ? presenter->OutputScale() : 1;
}

bool OutputScaleChanged() {
  if (!presenter) {
    return false;
  }
  presenter->ReadWithoutWaiting();
  const std::int32_t scale = presenter->OutputScale();
  const bool changed = scale != reportedScale;
  reportedScale = scale;
  return changed;
}

void Present(std::int32_t hdc, int windowWidth, int windowHeight, int scale) {
  const raster::ReadOnlyView view = raster::ReadView(hdc);
  if (!presenter || view.width <= 0 || view.height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
    return;
  }
  presenter->Present(hdc, view, windowWidth, windowHeight, scale);
}

void Close() {
  if (presenter && DebugAsked()) {
    const Counts counts = presenter->TheCounts();
    std::cerr << "present: " << counts.presented << " presented, " << counts.skipped
              << " skipped with every buffer held, " << counts.moves << " moves, "
              << counts.buffersMade << " buffers made" << std::endl;
  }
  presenter.reset();
}

}  // namespace wayland_present
