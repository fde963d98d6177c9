// Measures from outside how soon a pointer move shows on a wlroots compositor, for the
// benchmarks of the game's input lag: one process, one clock (CLOCK_MONOTONIC). It moves a
// virtual pointer (zwlr_virtual_pointer_manager_v1) along the bottom row of the first output,
// to a quarter of its width and to three quarters in turn, at random moments, and watches a
// square at the output's centre through screencopy (copy_with_damage, one copy at a time, as
// tools/shown_frames does). A move has shown in the first frame presented after it whose
// square differs from the frame shown before it: in the game the crosshair circles the ball
// at the centre as the pointer's column turns it; the bottom row, where the compositor draws
// the cursor, stays outside the square. It prints a line a move:
//
//   shown NANOSECONDS     from the move to the presentation of the first frame showing it
//   unseen                nothing changed within a second
//
// With --floor it is itself the client watched: a window over the whole output that fills the
// square white or black by the side of the pointer the moment it reads a motion, and commits.
// What that takes is the compositor's own share, the least any client can do.
//
// Usage: pointer_latency MOVES [--floor]  (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the
// compositor; the program watched is started before it, and its window covers the output)
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wayland_tool.h"
#include "wlr_protocols.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr std::int32_t SquareSide = 256;
// Between one move shown and the next move: random, so the moves fall anywhere in a frame.
constexpr std::uint64_t ShortestGap = 80'000'000;
constexpr std::uint64_t LongestGap = 200'000'000;
constexpr std::uint64_t LongestWait = 1'000'000'000;  // for a move to show
constexpr std::int32_t RowFromBottom = 8;

constexpr std::string_view Tool = "pointer_latency";

[[noreturn]] void Fail(std::string_view what) {
  wayland_tool::Fail(Tool, what);
}

std::uint64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(now.tv_nsec);
}

struct Globals {
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;  // the first announced
  std::int32_t width = 0;       // of its current mode
  std::int32_t height = 0;
  wl_seat* seat = nullptr;
  wl_proxy* screencopy = nullptr;
  wl_proxy* pointers = nullptr;
  wl_compositor* compositor = nullptr;
  xdg_wm_base* shell = nullptr;
};

void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
            std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    static_cast<Globals*>(data)->width = width;
    static_cast<Globals*>(data)->height = height;
  }
}
void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, const char*, const char*, std::int32_t) {}
// Bound at version 1, which sends only the geometry and the modes.
const wl_output_listener OutputListener{.geometry = OnGeometry,
                                        .mode = OnMode,
                                        .done = nullptr,
                                        .scale = nullptr,
                                        .name = nullptr,
                                        .description = nullptr};

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener ShellListener{.ping = OnPing};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view announced(interface);
  auto bind = [&](const wl_interface& wanted, std::uint32_t bound) {
    return wl_registry_bind(registry, name, &wanted, bound);
  };
  if (announced == wl_shm_interface.name) {
    globals.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (announced == wl_output_interface.name && globals.output == nullptr) {
    globals.output = static_cast<wl_output*>(bind(wl_output_interface, 1));
    wl_output_add_listener(globals.output, &OutputListener, &globals);
  } else if (announced == wl_seat_interface.name && globals.seat == nullptr) {
    globals.seat = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
  } else if (announced == wlr::ScreencopyInterface.name && version >= wlr::ScreencopyVersion) {
    globals.screencopy =
        static_cast<wl_proxy*>(bind(wlr::ScreencopyInterface, wlr::ScreencopyVersion));
  } else if (announced == wlr::PointerManagerInterface.name) {
    globals.pointers = static_cast<wl_proxy*>(bind(wlr::PointerManagerInterface, 1));
  } else if (announced == wl_compositor_interface.name) {
    globals.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 1));
  } else if (announced == xdg_wm_base_interface.name) {
    globals.shell = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(globals.shell, &ShellListener, nullptr);
  }
}

void Withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Withdrawn};

// Shared memory for wl_shm buffers, mapped here too; unmapped and closed as it goes.
class SharedMemory {
 public:
  SharedMemory(wl_shm* shm, std::size_t bytes) : bytes_(bytes) {
    file_ = memfd_create("pointer_latency", MFD_CLOEXEC);
    if (file_ < 0 || ftruncate(file_, static_cast<off_t>(bytes)) != 0) {
      Fail("cannot make shared memory");
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file_, 0);
    if (mapped == MAP_FAILED) {
      Fail("cannot map shared memory");
    }
    bytes_view_ = {static_cast<std::uint8_t*>(mapped), bytes};
    pool_ = wl_shm_create_pool(shm, file_, static_cast<std::int32_t>(bytes));
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory() {
    wl_shm_pool_destroy(pool_);
    munmap(bytes_view_.data(), bytes_);
    close(file_);
  }

  wl_buffer* Buffer(std::size_t offset, std::int32_t width, std::int32_t height,
                    std::int32_t stride, std::uint32_t format) {
    return wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(offset), width, height,
                                     stride, format);
  }
  std::span<std::uint8_t> Bytes() const { return bytes_view_; }

 private:
  std::size_t bytes_;
  int file_ = -1;
  std::span<std::uint8_t> bytes_view_;
  wl_shm_pool* pool_ = nullptr;
};

// The square at the output's centre, copied at every frame with new damage.
class Watch {
 public:
  explicit Watch(Globals& globals) : globals_(globals) { Ask(); }

  // The presentation time of the latest frame copied and its square, once one has been.
  std::optional<std::uint64_t> LatestShown() const { return latestShown_; }
  std::span<const std::uint8_t> Latest() const { return latest_; }
  // Called with each frame copied.
  void (*onFrame)(void* data, std::uint64_t shown) = nullptr;
  void* onFrameData = nullptr;

 private:
  void Ask() {
    frame_ = wl_proxy_marshal_constructor(
        globals_.screencopy, wlr::CaptureOutputRegionRequest, &wlr::FrameInterface, nullptr, 0,
        globals_.output, (globals_.width - SquareSide) / 2, (globals_.height - SquareSide) / 2,
        SquareSide, SquareSide);
    wl_proxy_add_listener(
        frame_, reinterpret_cast<void (**)()>(const_cast<wlr::FrameListener*>(&Listener)), this);
  }
  void Again() {
    wl_proxy_marshal(frame_, wlr::FrameDestroyRequest);
    wl_proxy_destroy(frame_);
    Ask();
  }

  static void OnBuffer(void* data, wl_proxy*, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->memory_) {
      watch->memory_.emplace(watch->globals_.shm, std::size_t{stride} * height);
      watch->buffer_ = watch->memory_->Buffer(0, static_cast<std::int32_t>(width),
                                              static_cast<std::int32_t>(height),
                                              static_cast<std::int32_t>(stride), format);
      watch->latest_.resize(watch->memory_->Bytes().size());
    }
  }
  static void OnReady(void* data, wl_proxy*, std::uint32_t high, std::uint32_t low,
                      std::uint32_t nanoseconds) {
    auto* watch = static_cast<Watch*>(data);
    const auto bytes = watch->memory_->Bytes();
    std::copy(bytes.begin(), bytes.end(), watch->latest_.begin());
    watch->latestShown_ = wlr::ShownAt(high, low, nanoseconds);
    watch->Again();
    if (watch->onFrame != nullptr) {
      watch->onFrame(watch->onFrameData, *watch->latestShown_);
    }
  }
  static void OnFailed(void* data, wl_proxy*) { static_cast<Watch*>(data)->Again(); }
  static void OnBufferDone(void* data, wl_proxy* frame) {
    auto* watch = static_cast<Watch*>(data);
    if (watch->buffer_ == nullptr) {
      Fail("the compositor offered no shared-memory buffer to copy into");
    }
    wl_proxy_marshal(frame, wlr::CopyWithDamageRequest, watch->buffer_);
  }
  static void Ignore4(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t,
                      std::uint32_t) {}
  static void Ignore3(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void Ignore1(void*, wl_proxy*, std::uint32_t) {}
  static constexpr wlr::FrameListener Listener{OnBuffer, Ignore1, OnReady,     OnFailed,
                                               Ignore4,  Ignore3, OnBufferDone};

  Globals& globals_;
  wl_proxy* frame_ = nullptr;
  std::optional<SharedMemory> memory_;
  wl_buffer* buffer_ = nullptr;
  std::vector<std::uint8_t> latest_;
  std::optional<std::uint64_t> latestShown_;
};

// The client that does the least: a window over the output, one buffer with the square white
// and one with it black, the one for the pointer's side committed as each motion is read.
class FloorClient {
 public:
  explicit FloorClient(Globals& globals)
      : width_(globals.width),
        height_(globals.height),
        memory_(globals.shm, 2 * Bytes()),
        surface_(wl_compositor_create_surface(globals.compositor)),
        shellSurface_(xdg_wm_base_get_xdg_surface(globals.shell, surface_)),
        toplevel_(xdg_surface_get_toplevel(shellSurface_)),
        pointer_(wl_seat_get_pointer(globals.seat)) {
    const auto bytes = memory_.Bytes();
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    for (int side = 0; side < 2; ++side) {
      buffers_[side] =
          memory_.Buffer(Bytes() * side, width_, height_, width_ * 4, WL_SHM_FORMAT_XRGB8888);
    }
    PaintSquare(bytes.subspan(Bytes()));
    xdg_toplevel_set_title(toplevel_, "pointer_latency");
    xdg_surface_add_listener(shellSurface_, &SurfaceListener, this);
    wl_pointer_add_listener(pointer_, &PointerListener, this);
    wl_surface_commit(surface_);
  }
  FloorClient(const FloorClient&) = delete;
  FloorClient& operator=(const FloorClient&) = delete;
  ~FloorClient() {
    wl_pointer_destroy(pointer_);
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(shellSurface_);
    wl_surface_destroy(surface_);
    for (wl_buffer* buffer : buffers_) {
      wl_buffer_destroy(buffer);
    }
  }

 private:
  std::size_t Bytes() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  }
  void PaintSquare(std::span<std::uint8_t> pixels) const {
    const std::int32_t left = (width_ - SquareSide) / 2;
    const std::int32_t top = (height_ - SquareSide) / 2;
    for (std::int32_t y = top; y < top + SquareSide; ++y) {
      const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row + std::size_t(left) * 4),
                  SquareSide * 4, std::uint8_t{0xFF});
    }
  }
  void Show(int side) {
    wl_surface_attach(surface_, buffers_[side], 0, 0);
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
  }

  static void OnConfigure(void* data, xdg_surface* shellSurface, std::uint32_t serial) {
    xdg_surface_ack_configure(shellSurface, serial);
    static_cast<FloorClient*>(data)->Show(0);
  }
  static constexpr xdg_surface_listener SurfaceListener{.configure = OnConfigure};

  static void OnMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t) {
    auto* client = static_cast<FloorClient*>(data);
    client->Show(wl_fixed_to_int(x) < client->width_ / 2 ? 0 : 1);
  }
  static void OnEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
  static void OnLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
  static void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t) {}
  static void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  // The seat is bound at version 1, whose pointer sends only these five.
  static constexpr wl_pointer_listener PointerListener{.enter = OnEnter,
                                                       .leave = OnLeave,
                                                       .motion = OnMotion,
                                                       .button = OnButton,
                                                       .axis = OnAxis,
                                                       .frame = nullptr,
                                                       .axis_source = nullptr,
                                                       .axis_stop = nullptr,
                                                       .axis_discrete = nullptr,
                                                       .axis_value120 = nullptr};

  std::int32_t width_;
  std::int32_t height_;
  SharedMemory memory_;
  wl_surface* surface_;
  xdg_surface* shellSurface_;
  xdg_toplevel* toplevel_;
  wl_pointer* pointer_;
  std::array<wl_buffer*, 2> buffers_{};
};

// The moves, one at a time: each is sent once the last has shown and a random gap has passed.
class Mover {
 public:
  Mover(wl_display* display, Globals& globals, Watch& watch, int moves)
      : display_(display),
        globals_(globals),
        watch_(watch),
        movesLeft_(moves),
        pointer_(wl_proxy_marshal_constructor(globals.pointers, wlr::CreatePointerRequest,
                                              &wlr::PointerInterface, globals.seat, nullptr)) {
    watch_.onFrame = [](void* data, std::uint64_t shown) {
      static_cast<Mover*>(data)->Seen(shown);
    };
    watch_.onFrameData = this;
    MovePointer();  // to the first place, unmeasured
    nextMove_ = Now() + LongestWait / 2;
  }

  bool Done() const { return movesLeft_ == 0; }

  // How long the main loop may wait for the compositor before this has something to do.
  int Timeout() const {
    const std::uint64_t now = Now();
    const std::uint64_t next = movedAt_ ? *movedAt_ + LongestWait : nextMove_;
    return next <= now ? 0 : static_cast<int>((next - now) / 1'000'000 + 1);
  }

  void Act() {
    const std::uint64_t now = Now();
    if (movedAt_ && now >= *movedAt_ + LongestWait) {
      std::printf("unseen\n");
      Next(now);
    } else if (!movedAt_ && now >= nextMove_ && watch_.LatestShown()) {
      const auto latest = watch_.Latest();
      baseline_.assign(latest.begin(), latest.end());
      MovePointer();
      movedAt_ = Now();
    }
  }

 private:
  void Seen(std::uint64_t shown) {
    if (!movedAt_ || shown < *movedAt_) {
      return;
    }
    const auto latest = watch_.Latest();
    if (std::equal(latest.begin(), latest.end(), baseline_.begin(), baseline_.end())) {
      return;
    }
    std::printf("shown %llu\n", static_cast<unsigned long long>(shown - *movedAt_));
    Next(Now());
  }

  void Next(std::uint64_t now) {
    std::fflush(stdout);
    movedAt_.reset();
    --movesLeft_;
    nextMove_ =
        now + std::uniform_int_distribution<std::uint64_t>(ShortestGap, LongestGap)(random_);
  }

  void MovePointer() {
    right_ = !right_;
    const auto width = static_cast<std::uint32_t>(globals_.width);
    const auto x = right_ ? width * 3 / 4 : width / 4;
    const auto y = static_cast<std::uint32_t>(globals_.height - RowFromBottom);
    const auto milliseconds = static_cast<std::uint32_t>(Now() / 1'000'000);
    wl_proxy_marshal(pointer_, wlr::PointerMotionAbsoluteRequest, milliseconds, x, y, width,
                     static_cast<std::uint32_t>(globals_.height));
    wl_proxy_marshal(pointer_, wlr::PointerFrameRequest);
    wl_display_flush(display_);
  }

  wl_display* display_;
  Globals& globals_;
  Watch& watch_;
  int movesLeft_;
  wl_proxy* pointer_;
  bool right_ = true;
  std::mt19937_64 random_{40};
  std::uint64_t nextMove_ = 0;
  std::optional<std::uint64_t> movedAt_;
  std::vector<std::uint8_t> baseline_;
};

int MovesFrom(std::string_view text) {
  int moves = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), moves);
  if (error != std::errc() || end != text.data() + text.size() || moves <= 0) {
    Fail("MOVES must be a whole number above 0, not \"" + std::string(text) + "\"");
  }
  return moves;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() < 2 || arguments.size() > 3 ||
      (arguments.size() == 3 && std::string_view(arguments[2]) != "--floor")) {
    Fail("usage: pointer_latency MOVES [--floor]");
  }
  const int moves = MovesFrom(arguments[1]);
  const bool floor = arguments.size() == 3;
  const wayland_tool::Display display = wayland_tool::Connect(Tool);
  Globals globals;
  wayland_tool::ListGlobals(Tool, display.get(), RegistryListener, &globals);
  wl_display_roundtrip(display.get());  // the output's mode
  if (globals.shm == nullptr || globals.output == nullptr || globals.seat == nullptr ||
      globals.screencopy == nullptr || globals.pointers == nullptr || globals.width <= 0) {
    Fail(
        "the compositor offers no wl_shm, wl_output, wl_seat, zwlr_screencopy_manager_v1 "
        "version 3 or zwlr_virtual_pointer_manager_v1");
  }
  if (floor && (globals.compositor == nullptr || globals.shell == nullptr)) {
    Fail("the compositor offers no wl_compositor or xdg_wm_base for the floor's window");
  }
  Watch watch(globals);
  Mover mover(display.get(), globals, watch, moves);
  wl_display_roundtrip(display.get());  // the seat has a pointer now
  std::optional<FloorClient> client;
  if (floor) {
    client.emplace(globals);
  }
  pollfd readable{wl_display_get_fd(display.get()), POLLIN, 0};
  while (!mover.Done()) {
    while (wl_display_prepare_read(display.get()) != 0) {
      wl_display_dispatch_pending(display.get());
    }
    wl_display_flush(display.get());
    if (poll(&readable, 1, mover.Timeout()) > 0) {
      wl_display_read_events(display.get());
    } else {
      wl_display_cancel_read(display.get());
    }
    if (wl_display_dispatch_pending(display.get()) < 0) {
      Fail("the compositor closed the connection");
    }
    mover.Act();
  }
  return 0;
}
