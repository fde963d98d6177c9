#include "wayland_pacing.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace wayland_pacing {

namespace {

using Clock = std::chrono::steady_clock;

class Pacing {
 public:
  explicit Pacing(wl_display* display)
      : display_(display), queue_(wl_display_create_queue(display)) {}

  Pacing(const Pacing&) = delete;
  Pacing& operator=(const Pacing&) = delete;

  ~Pacing() {
    if (callback_ != nullptr) {
      wl_callback_destroy(callback_);
    }
    if (surface_ != nullptr) {
      wl_proxy_wrapper_destroy(surface_);
    }
    wl_event_queue_destroy(queue_);
  }

  void BeforeCommit(wl_surface* surface) {
    if (watched_ != surface) {
      if (surface_ != nullptr) {
        wl_proxy_wrapper_destroy(surface_);
      }
      // The surface as a proxy on our queue, so that its callbacks come there, not to SDL.
      surface_ = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
      wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surface_), queue_);
      watched_ = surface;
    }
    if (callback_ != nullptr) {
      wl_callback_destroy(callback_);  // given up on when the wait ran out
    }
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &Listener, this);
  }

  bool FrameTaken() {
    wl_display_dispatch_queue_pending(display_, queue_);
    return callback_ == nullptr;
  }

  // The compositor's time of the last callback awaited, in milliseconds of its clock (the
  // monotonic clock, cut to 32 bits), once one has come.
  std::optional<std::uint32_t> DoneAt() const { return doneAt_; }

  bool Await(Clock::time_point deadline) {
    for (;;) {
      // SDL's queue holds events read with ours: they are for the next pump.
      if (wl_display_prepare_read(display_) != 0) {
        return false;
      }
      wl_display_cancel_read(display_);
      while (wl_display_prepare_read_queue(display_, queue_) != 0) {
        wl_display_dispatch_queue_pending(display_, queue_);
      }
      if (callback_ == nullptr) {
        wl_display_cancel_read(display_);
        return true;
      }
      wl_display_flush(display_);
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
      if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) {
        wl_display_cancel_read(display_);
        return false;
      }
      wl_display_read_events(display_);
      wl_display_dispatch_queue_pending(display_, queue_);
    }
  }

 private:
  static void OnDone(void* data, wl_callback* callback, std::uint32_t time) {
    auto* pacing = static_cast<Pacing*>(data);
    wl_callback_destroy(callback);
    if (pacing->callback_ == callback) {
      pacing->callback_ = nullptr;
      pacing->doneAt_ = time;
    }
  }
  static constexpr wl_callback_listener Listener{.done = OnDone};

  wl_display* display_;
  wl_event_queue* queue_;
  wl_surface* watched_ = nullptr;        // the surface shown, as the present gave it
  wl_surface* surface_ = nullptr;        // its wrapper on our queue
  wl_callback* callback_ = nullptr;      // the frame callback awaited, if any
  std::optional<std::uint32_t> doneAt_;  // the compositor's stamp of the last that came
};

std::unique_ptr<Pacing> pacing;

}  // namespace

bool Begin(SDL_Window* window) {
  if (!pacing) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND ||
        info.info.wl.display == nullptr) {
      return false;
    }
    pacing = std::make_unique<Pacing>(info.info.wl.display);
  }
  return true;
}

void BeforeCommit(wl_surface* surface) {
  if (pacing) {
    pacing->BeforeCommit(surface);
  }
}

bool Await(std::chrono::steady_clock::time_point deadline) {
  return !pacing || pacing->Await(deadline);
}

bool FrameTaken() {
  return !pacing || pacing->FrameTaken();
}

std::optional<std::chrono::steady_clock::time_point> SignalTime() {
  const std::optional<std::uint32_t> doneAt = pacing ? pacing->DoneAt() : std::nullopt;
  if (!doneAt) {
    return std::nullopt;
  }
  // The stamp's whole milliseconds, widened by the clock's reading now.
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  const std::uint32_t behind = static_cast<std::uint32_t>(now.count()) - *doneAt;
  return Clock::time_point(now - std::chrono::milliseconds(behind));
}

void Close() {
  pacing.reset();
}

}  // namespace wayland_pacing
