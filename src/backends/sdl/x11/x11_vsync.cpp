#include "x11_vsync.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace x11_vsync {

namespace {

using Clock = std::chrono::steady_clock;

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

class Vsync {
 public:
  // Null when the server cannot report vertical blanks to us.
  static std::unique_ptr<Vsync> Open(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return nullptr;
    }
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(
        xcb_connect(XDisplayString(info.info.x11.display), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0 || !HasPresent(connection.get())) {
      return nullptr;
    }
    return std::make_unique<Vsync>(std::move(connection),
                                   static_cast<xcb_window_t>(info.info.x11.window),
                                   ConnectionNumber(info.info.x11.display));
  }

  Vsync(std::unique_ptr<xcb_connection_t, ConnectionCloser> connection, xcb_window_t window,
        int sdlConnection)
      : connection_(std::move(connection)),
        window_(window),
        sdlConnection_(sdlConnection),
        eventContext_(xcb_generate_id(connection_.get())) {
    xcb_present_select_input(connection_.get(), eventContext_, window_,
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    events_ =
        xcb_register_for_special_xge(connection_.get(), &xcb_present_id, eventContext_, nullptr);
  }

  Vsync(const Vsync&) = delete;
  Vsync& operator=(const Vsync&) = delete;

  ~Vsync() {
    xcb_present_select_input(connection_.get(), eventContext_, window_, 0);
    xcb_unregister_for_special_event(connection_.get(), events_);
    xcb_flush(connection_.get());
  }

  // Asks for a report at the next vertical blank (the next count of the screen's clock that is
  // a multiple of 1) unless one is awaited.
  void AskForNextBlank() {
    if (awaited_) {
      return;
    }
    ++serial_;
    xcb_present_notify_msc(connection_.get(), window_, serial_, 0, 1, 0);
    xcb_flush(connection_.get());
    awaited_ = true;
  }

  // The server's time of the last blank reported, on the monotonic clock, once one has been.
  std::optional<std::chrono::microseconds> BlankAt() const { return blankAt_; }

  bool Await(Clock::time_point deadline) {
    for (;;) {
      TakeReports();
      // A broken connection sends no more reports; SDL's own ends the game.
      if (!awaited_ || xcb_connection_has_error(connection_.get()) != 0) {
        return true;
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        return false;
      }
      std::array<pollfd, 2> readable{pollfd{xcb_get_file_descriptor(connection_.get()), POLLIN, 0},
                                     pollfd{sdlConnection_, POLLIN, 0}};
      if (poll(readable.data(), readable.size(), static_cast<int>(left)) < 0 ||
          readable[1].revents != 0) {
        return false;
      }
    }
  }

 private:
  static bool HasPresent(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_present_id);
    if (extension == nullptr || extension->present == 0) {
      return false;
    }
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        connection,
        xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    const bool answered = version != nullptr;
    std::free(version);
    return answered;
  }

  // The reports read so far, without waiting: the awaited blank has passed once its report
  // is among them.
  void TakeReports() {
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_.get(), events_)) {
      const auto* report = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
      if (report->event_type == XCB_PRESENT_COMPLETE_NOTIFY &&
          report->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && report->serial == serial_) {
        awaited_ = false;
        blankAt_ = std::chrono::microseconds(report->ust);
      }
      std::free(event);
    }
  }

  std::unique_ptr<xcb_connection_t, ConnectionCloser> connection_;
  xcb_window_t window_;
  int sdlConnection_;  // the file descriptor of SDL's connection, which brings the input
  std::uint32_t eventContext_;
  xcb_special_event_t* events_ = nullptr;  // the Present extension's events for the window
  std::uint32_t serial_ = 0;               // of the last report asked for
  bool awaited_ = false;                   // that report has not come yet
  std::optional<std::chrono::microseconds> blankAt_;  // the server's stamp of the last
};

std::unique_ptr<Vsync> vsync;
bool refused = false;  // Open failed once: not asked again

}  // namespace

bool Begin(SDL_Window* window) {
  if (!vsync && !refused) {
    vsync = Vsync::Open(window);
    refused = !vsync;
  }
  if (!vsync) {
    return false;
  }
  vsync->AskForNextBlank();
  return true;
}

bool Await(std::chrono::steady_clock::time_point deadline) {
  return !vsync || vsync->Await(deadline);
}

std::optional<std::chrono::steady_clock::time_point> SignalTime() {
  const auto blankAt = vsync ? vsync->BlankAt() : std::nullopt;
  if (!blankAt) {
    return std::nullopt;
  }
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(*blankAt));
}

void Close() {
  vsync.reset();
  refused = false;
}

}  // namespace x11_vsync
