#include "wayland_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "backend.h"
#include "frame_limit.h"
#include "raster.h"
#include "wayland_buffer.h"
#include "wayland_connection.h"
#include "wayland_layout.h"
#include "wayland_overlay.h"
#include "wayland_pacing.h"

namespace wayland_present {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MostBuffers = 3;
constexpr std::int32_t Whole = WholeScale;

// A compositor may copy each frame as it is committed and let the buffer go at once (mutter
// does), so the buffers being held never slows an unpaced game down, and a frame committed
// every pass, a thousand or more a second, can take the compositor all its time: mutter then
// hardly paints at all. So a new frame is committed only once the compositor has called back
// for the last, and, where the passes do not wait for the display themselves, late in the
// refresh: from its deadline less twice the time between passes and this safety.
constexpr auto CommitSafety = std::chrono::microseconds(1500);
// A hidden window gets no callbacks: then a frame at most this often.
constexpr auto LongestHold = std::chrono::milliseconds(100);

// What the presents did, told on request when the window closes: how often a pass found every
// buffer held, and how often the image had to move to another buffer.
struct Counts {
  std::uint64_t presented = 0;
  std::uint64_t skipped = 0;
  std::uint64_t heldBack = 0;  // until the compositor took up the last frame, or late enough
  std::uint64_t moves = 0;
  std::uint64_t buffersMade = 0;
};

void MovedOff();

class Presenter {
 public:
  Presenter(Connection& connection, wl_surface* surface)
      : connection_(connection), surface_(surface) {
    FollowScale();
  }

  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  ~Presenter() {
    LetGo();
    // The surface shows nothing before its buffers go: sway 1.7 crashes when a buffer it shows
    // is destroyed, and the window then goes with the whole session.
    if (overlay_) {
      overlay_.reset();
    } else {
      wl_surface_attach(surface_, nullptr, 0, 0);
      wl_surface_commit(surface_);
    }
    buffers_ = {};
    wl_display_flush(connection_.Display());
  }

  void ReadWithoutWaiting() {
    connection_.ReadWithoutWaiting();
    FollowScale();
  }

  // In 120ths: the compositor's preferred scale where it tells one, else the outputs'
  // (ChooseScale).
  std::int32_t ScaleIn120ths() const {
    return ChooseScale(overlay_ ? overlay_->PreferredScale() : 0, connection_.ScaleFromSizes(),
                       connection_.OutputScale());
  }

  // In 120ths. At a fractional scale SDL counts logical units, or device pixels where it
  // takes the display to be as wide as the output's mode.
  std::int32_t PixelsPer120Units(int displayWidth) const {
    if (overlay_) {
      return connection_.CountsDevicePixels(displayWidth) ? Whole : ScaleIn120ths();
    }
    return connection_.PixelsPerUnit(displayWidth) * Whole;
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
    const Clock::time_point now = Clock::now();
    const Clock::duration sincePass = now - lastPresent_;
    lastPresent_ = now;
    if (!CompositorReady(now, sincePass)) {
      ++counts_.heldBack;
      return;
    }
    const Layout layout =
        LayoutFor(view, windowWidth, windowHeight, scale, overlay_ ? 1 : connection_.OutputScale());
    if (layout.inPlace) {
      PresentInPlace(hdc, view, layout);
    } else {
      PresentZoomed(view, layout, scale);
    }
  }

  bool CompositorReady(Clock::time_point now, Clock::duration sincePass) const {
    if (!wayland_pacing::FrameTaken()) {
      return now - lastCommit_ >= LongestHold;
    }
    if (PassesFollowDisplay()) {
      return true;
    }
    const auto signal = wayland_pacing::SignalTime();
    const auto period = DisplayRefreshPeriod();
    if (!signal || !period) {
      return true;
    }
    const Clock::duration margin = std::min<Clock::duration>(2 * sincePass + CommitSafety, *period);
    return now >= *signal + *period - margin;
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
  // Our own surface with a viewport from the first time the window's scale needs one (or at
  // once where the compositor tells fractional scales); kept from then on, since it also
  // shows whole scales exactly.
  void FollowScale() {
    if (!overlay_ && connection_.OffersViewports() &&
        (connection_.OffersFractionalScales() || NeedsViewport(ScaleIn120ths()))) {
      LetGo();
      overlay_ = std::make_unique<Overlay>(connection_, surface_);
    }
  }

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
    if (overlay_) {
      const std::int32_t scale = ScaleIn120ths();
      overlay_->Show(buffer, RoundedUnits(buffer.Width(), scale),
                     RoundedUnits(buffer.Height(), scale));
      Committed(buffer);
      return;
    }
    wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
    // Set on every commit: SDL may set its own scale when the window is configured.
    wl_surface_set_buffer_scale(surface_, bufferScale);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface_, 0, 0, buffer.Width(), buffer.Height());
    } else {
      wl_surface_damage(surface_, 0, 0, buffer.Width(), buffer.Height());
    }
    wayland_pacing::BeforeCommit(surface_);
    wl_surface_commit(surface_);
    Committed(buffer);
  }

  void Committed(ShmBuffer& buffer) {
    lastCommit_ = Clock::now();
    buffer.MarkHeld();
    wl_display_flush(connection_.Display());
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
        buffer = std::make_unique<ShmBuffer>(connection_.Shm(), width, height);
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

  Connection& connection_;
  wl_surface* surface_;               // SDL's, on SDL's queue; only requests are made on it
  std::unique_ptr<Overlay> overlay_;  // where the compositor offers fractional scales
  std::array<std::unique_ptr<ShmBuffer>, MostBuffers> buffers_;
  std::int32_t host_ = 0;            // the surface whose store lives in hostBuffer_, or 0
  ShmBuffer* hostBuffer_ = nullptr;  // where that store's pixels are
  Clock::time_point lastPresent_{};  // the last pass's present, committed or not
  Clock::time_point lastCommit_{};
  Counts counts_;
};

std::unique_ptr<Presenter> presenter;
std::int32_t reportedScale = Whole;  // the device scale in 120ths, as last told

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
  Connection* connection = Connection::On(info.info.wl.display);
  if (connection == nullptr) {
    return "SDL's Wayland connection is not the one first presented on";
  }
  if (connection->Shm() == nullptr) {
    return "the compositor offers no wl_shm";
  }
  presenter = std::make_unique<Presenter>(*connection, info.info.wl.surface);
  reportedScale = presenter->ScaleIn120ths();
  // Every commit asks for its frame callback, so that the next frame waits for the compositor.
  wayland_pacing::Begin(window);
  return {};
}

bool IsOpen() {
  return presenter != nullptr;
}

std::int32_t DeviceScale() {
  return presenter ? std::max(presenter->ScaleIn120ths() / Whole, 1) : 1;
}

std::int32_t DeviceScaleIn120ths() {
  return presenter ? presenter->ScaleIn120ths() : Whole;
}

std::int32_t PixelsPer120Units(SDL_Window* window) {
  SDL_Rect display{};
  if (!presenter || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0) {
    return Whole;
  }
  return presenter->PixelsPer120Units(display.w);
}

bool DeviceScaleChanged() {
  if (!presenter) {
    return false;
  }
  presenter->ReadWithoutWaiting();
  const std::int32_t scale = presenter->ScaleIn120ths();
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
              << " skipped with every buffer held, " << counts.heldBack
              << " held back for the compositor, " << counts.moves << " moves, "
              << counts.buffersMade << " buffers made" << std::endl;
  }
  presenter.reset();
}

}  // namespace wayland_present
