// Tells when a wlroots compositor shows a new frame, for tests and benchmarks of the game's
// pace: through the screencopy protocol (zwlr_screencopy_manager_v1, version 3) it asks for a
// copy of a small corner of the first output with copy_with_damage, which the compositor
// completes at the next output frame that has new damage, and prints that frame's presentation
// time, CLOCK_MONOTONIC in nanoseconds, one line each:
//
//   shown 1234567890123
//
// The next copy is asked for as soon as one completes, long before the next frame. One at a
// time: on sway 1.7 every copy asked for while the output has nothing to draw makes it run a
// frame at once, and its frame callbacks with it, so more would change the pace watched (three
// at once took a game paced by its callbacks from 146 passes a second to 113 at 144 Hz). It
// runs until it is ended or the compositor goes.
//
// Usage: shown_frames  (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "wayland_tool.h"
#include "wlr_protocols.h"

namespace {

// The corner copied: the compositor tracks damage over the whole output, so a small one tells
// of every frame and costs little to copy.
constexpr std::int32_t CornerSide = 16;

constexpr std::string_view Tool = "shown_frames";

[[noreturn]] void Fail(std::string_view what) {
  wayland_tool::Fail(Tool, what);
}

struct Globals {
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;  // the first announced
  wl_proxy* manager = nullptr;
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view announced(interface);
  if (announced == wl_shm_interface.name) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (announced == wl_output_interface.name && globals.output == nullptr) {
    globals.output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  } else if (announced == wlr::ScreencopyInterface.name && version >= wlr::ScreencopyVersion) {
    globals.manager = static_cast<wl_proxy*>(
        wl_registry_bind(registry, name, &wlr::ScreencopyInterface, wlr::ScreencopyVersion));
  }
}

void Withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Withdrawn};

// One copy asked for, with the buffer it copies into, made once the compositor has said
// which it takes.
class Copy {
 public:
  void Ask(Globals& globals) {
    frame_ = wl_proxy_marshal_constructor(globals.manager, wlr::CaptureOutputRegionRequest,
                                          &wlr::FrameInterface, nullptr, 0, globals.output, 0, 0,
                                          CornerSide, CornerSide);
    globals_ = &globals;
    // wl_proxy_add_listener takes the table through a pointer to non-const.
    wl_proxy_add_listener(
        frame_, reinterpret_cast<void (**)()>(const_cast<wlr::FrameListener*>(&Listener)), this);
  }

 private:
  static void OnBuffer(void* data, wl_proxy*, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride) {
    static_cast<Copy*>(data)->MakeBuffer(format, width, height, stride);
  }
  static void OnFlags(void*, wl_proxy*, std::uint32_t) {}
  static void OnReady(void* data, wl_proxy*, std::uint32_t secondsHigh, std::uint32_t secondsLow,
                      std::uint32_t nanoseconds) {
    std::printf("shown %llu\n", static_cast<unsigned long long>(
                                    wlr::ShownAt(secondsHigh, secondsLow, nanoseconds)));
    std::fflush(stdout);
    static_cast<Copy*>(data)->Again();
  }
  static void OnFailed(void* data, wl_proxy*) { static_cast<Copy*>(data)->Again(); }
  static void OnDamage(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t) {}
  static void OnDmabuf(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void OnBufferDone(void* data, wl_proxy* frame) {
    auto* copy = static_cast<Copy*>(data);
    if (copy->buffer_ == nullptr) {
      Fail("the compositor offered no shared-memory buffer to copy into");
    }
    wl_proxy_marshal(frame, wlr::CopyWithDamageRequest, copy->buffer_);
  }
  static constexpr wlr::FrameListener Listener{OnBuffer, OnFlags,  OnReady,     OnFailed,
                                               OnDamage, OnDmabuf, OnBufferDone};

  // A wl_shm buffer as the compositor described it, kept for the copies after.
  void MakeBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride) {
    if (buffer_ != nullptr) {
      return;
    }
    const auto bytes = static_cast<off_t>(stride) * height;
    const int file = memfd_create("shown_frames", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, bytes) != 0) {
      Fail("cannot make shared memory for the copy");
    }
    wl_shm_pool* pool = wl_shm_create_pool(globals_->shm, file, static_cast<std::int32_t>(bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width),
                                        static_cast<std::int32_t>(height),
                                        static_cast<std::int32_t>(stride), format);
    wl_shm_pool_destroy(pool);
    close(file);
  }

  void Again() {
    wl_proxy_marshal(frame_, wlr::FrameDestroyRequest);
    wl_proxy_destroy(frame_);
    Ask(*globals_);
  }

  Globals* globals_ = nullptr;
  wl_proxy* frame_ = nullptr;
  wl_buffer* buffer_ = nullptr;
};

}  // namespace

int main() {
  const wayland_tool::Display display = wayland_tool::Connect(Tool);
  Globals globals;
  wayland_tool::ListGlobals(Tool, display.get(), RegistryListener, &globals);
  if (globals.shm == nullptr || globals.output == nullptr || globals.manager == nullptr) {
    Fail("the compositor offers no wl_shm, wl_output or zwlr_screencopy_manager_v1 version 3");
  }
  Copy copy;
  copy.Ask(globals);
  while (wl_display_dispatch(display.get()) >= 0) {
  }
  return 0;
}
