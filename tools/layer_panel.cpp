// A desktop's panel for tests on a Wayland compositor that speaks wlr-layer-shell (KWin 5.27,
// sway): a bar along one edge of the output, on the layer above windows, that reserves its
// thickness as an exclusive zone, as Plasma's panel does. Maximised windows then get the work
// area beside it.
//
// It prints "ready" once the compositor has configured and shown the panel, and keeps it there
// until its standard input closes.
//
// Usage: layer_panel EDGE THICKNESS  (EDGE top, bottom, left or right; THICKNESS in logical
//        pixels; WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string_view>

#include "wayland_tool.h"

namespace {

// The protocol is in no Debian package, and the little used of it is described here as
// wayland-scanner would: requests and events in the protocol's order.
constexpr std::uint32_t GetLayerSurfaceRequest = 0;
constexpr std::uint32_t SetSizeRequest = 0;
constexpr std::uint32_t SetAnchorRequest = 1;
constexpr std::uint32_t SetExclusiveZoneRequest = 2;
constexpr std::uint32_t AckConfigureRequest = 6;
constexpr std::uint32_t DestroyRequest = 7;
constexpr std::uint32_t TopLayer = 2;
constexpr std::uint32_t AnchorTop = 1;
constexpr std::uint32_t AnchorBottom = 2;
constexpr std::uint32_t AnchorLeft = 4;
constexpr std::uint32_t AnchorRight = 8;
constexpr std::uint32_t PanelColour = 0x00336699;

using wayland_tool::NoTypes;
const std::array<wl_message, 8> SurfaceRequests{{
    {"set_size", "uu", NoTypes.data()},
    {"set_anchor", "u", NoTypes.data()},
    {"set_exclusive_zone", "i", NoTypes.data()},
    {"set_margin", "iiii", NoTypes.data()},
    {"set_keyboard_interactivity", "u", NoTypes.data()},
    {"get_popup", "o", NoTypes.data()},
    {"ack_configure", "u", NoTypes.data()},
    {"destroy", "", NoTypes.data()},
}};
const std::array<wl_message, 2> SurfaceEvents{{
    {"configure", "uuu", NoTypes.data()},
    {"closed", "", NoTypes.data()},
}};
const wl_interface SurfaceInterface{"zwlr_layer_surface_v1", 1,
                                    SurfaceRequests.size(),  SurfaceRequests.data(),
                                    SurfaceEvents.size(),    SurfaceEvents.data()};
// Not const, as wayland_tool::NoTypes says.
constinit std::array<const wl_interface*, 5> GetLayerSurfaceTypes{
    &SurfaceInterface, &wl_surface_interface, &wl_output_interface, nullptr, nullptr};
const std::array<wl_message, 1> ShellRequests{
    {{"get_layer_surface", "no?ous", GetLayerSurfaceTypes.data()}}};
const wl_interface ShellInterface{"zwlr_layer_shell_v1", 1, ShellRequests.size(),
                                  ShellRequests.data(),  0, nullptr};

using wayland_tool::Proxy;
constexpr std::string_view Tool = "layer_panel";

[[noreturn]] void Fail(std::string_view what) {
  wayland_tool::Fail(Tool, what);
}

struct Globals {
  Proxy compositor;
  Proxy shm;
  Proxy shell;  // zwlr_layer_shell_v1
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  auto bind = [&](const wl_interface& wanted) {
    return Proxy(static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wanted, 1)));
  };
  const std::string_view announced(interface);
  if (announced == wl_compositor_interface.name) {
    globals.compositor = bind(wl_compositor_interface);
  } else if (announced == wl_shm_interface.name) {
    globals.shm = bind(wl_shm_interface);
  } else if (announced == ShellInterface.name) {
    globals.shell = bind(ShellInterface);
  }
}

const wl_registry_listener RegistryListener{Announced, [](void*, wl_registry*, std::uint32_t) {}};

// Where the panel sits: the edges it is anchored to and its size as asked, 0 for the side the
// compositor fills in.
struct Placement {
  std::uint32_t anchors;
  std::uint32_t width;
  std::uint32_t height;
};

std::optional<Placement> PlacementOf(std::string_view edge, std::uint32_t thickness) {
  constexpr std::uint32_t Across = AnchorLeft | AnchorRight;
  constexpr std::uint32_t Along = AnchorTop | AnchorBottom;
  if (edge == "top") {
    return Placement{AnchorTop | Across, 0, thickness};
  }
  if (edge == "bottom") {
    return Placement{AnchorBottom | Across, 0, thickness};
  }
  if (edge == "left") {
    return Placement{AnchorLeft | Along, thickness, 0};
  }
  if (edge == "right") {
    return Placement{AnchorRight | Along, thickness, 0};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ThicknessOf(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 4096) {
    return std::nullopt;
  }
  return value;
}

struct Configure {
  std::uint32_t serial = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool received = false;
  bool closed = false;
};

void Configured(void* data, wl_proxy*, std::uint32_t serial, std::uint32_t width,
                std::uint32_t height) {
  *static_cast<Configure*>(data) = {serial, width, height, true, false};
}

void Closed(void* data, wl_proxy*) {
  static_cast<Configure*>(data)->closed = true;
}

// One buffer of the panel's colour in shared memory, there for as long as the panel shows.
class Picture {
 public:
  Picture(wl_shm* shm, std::uint32_t width, std::uint32_t height)
      : bytes_(std::size_t{width} * height * 4), fd_(memfd_create("layer-panel", MFD_CLOEXEC)) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(bytes_)) != 0) {
      Fail("cannot make a memory file for the panel's picture");
    }
    memory_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory_ == MAP_FAILED) {
      Fail("cannot map the panel's picture");
    }
    std::fill_n(static_cast<std::uint32_t*>(memory_), bytes_ / 4, PanelColour);
    pool_ = wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(bytes_));
    buffer_ = wl_shm_pool_create_buffer(
        pool_, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
        static_cast<std::int32_t>(width * 4), WL_SHM_FORMAT_XRGB8888);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    wl_buffer_destroy(buffer_);
    wl_shm_pool_destroy(pool_);
    munmap(memory_, bytes_);
    close(fd_);
  }
  wl_buffer* Buffer() const { return buffer_; }

 private:
  std::size_t bytes_;
  int fd_;
  void* memory_ = nullptr;
  wl_shm_pool* pool_ = nullptr;
  wl_buffer* buffer_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint32_t> thickness = argc == 3 ? ThicknessOf(argv[2]) : std::nullopt;
  const std::optional<Placement> placement =
      thickness ? PlacementOf(argv[1], *thickness) : std::nullopt;
  if (!placement) {
    Fail("usage: layer_panel top|bottom|left|right THICKNESS (logical pixels, 1 to 4096)");
  }
  const wayland_tool::Display display = wayland_tool::Connect(Tool);
  Globals globals;
  wayland_tool::ListGlobals(Tool, display.get(), RegistryListener, &globals);
  if (!globals.compositor || !globals.shm || !globals.shell) {
    Fail("the compositor offers no wl_compositor, no wl_shm or no zwlr_layer_shell_v1");
  }

  const Proxy surface{reinterpret_cast<wl_proxy*>(
      wl_compositor_create_surface(reinterpret_cast<wl_compositor*>(globals.compositor.get())))};
  Proxy panel{wl_proxy_marshal_flags(globals.shell.get(), GetLayerSurfaceRequest, &SurfaceInterface,
                                     1, 0, nullptr, surface.get(), nullptr, TopLayer, "panel")};
  Configure configure;
  // The listener's functions in the order of the interface's events, as libwayland takes them.
  std::array<void (*)(), 2> listener{reinterpret_cast<void (*)()>(Configured),
                                     reinterpret_cast<void (*)()>(Closed)};
  wl_proxy_add_listener(panel.get(), listener.data(), &configure);
  wl_proxy_marshal_flags(panel.get(), SetAnchorRequest, nullptr, 1, 0, placement->anchors);
  wl_proxy_marshal_flags(panel.get(), SetSizeRequest, nullptr, 1, 0, placement->width,
                         placement->height);
  wl_proxy_marshal_flags(panel.get(), SetExclusiveZoneRequest, nullptr, 1, 0,
                         static_cast<std::int32_t>(*thickness));
  // The first commit, without a buffer, asks for the configure that says the panel's size.
  wl_surface_commit(reinterpret_cast<wl_surface*>(surface.get()));
  while (!configure.received && !configure.closed) {
    if (wl_display_dispatch(display.get()) < 0) {
      Fail("the connection to the compositor failed before the panel was configured");
    }
  }
  if (configure.closed || configure.width == 0 || configure.height == 0) {
    Fail("the compositor closed the panel or gave it no size");
  }
  wl_proxy_marshal_flags(panel.get(), AckConfigureRequest, nullptr, 1, 0, configure.serial);
  const Picture picture(reinterpret_cast<wl_shm*>(globals.shm.get()), configure.width,
                        configure.height);
  wl_surface_attach(reinterpret_cast<wl_surface*>(surface.get()), picture.Buffer(), 0, 0);
  wl_surface_damage(reinterpret_cast<wl_surface*>(surface.get()), 0, 0,
                    static_cast<std::int32_t>(configure.width),
                    static_cast<std::int32_t>(configure.height));
  wl_surface_commit(reinterpret_cast<wl_surface*>(surface.get()));
  wayland_tool::Reached(Tool, display.get());
  std::cout << "ready" << std::endl;

  std::cin.ignore(std::numeric_limits<std::streamsize>::max());
  wl_proxy_marshal_flags(panel.release(), DestroyRequest, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wayland_tool::Reached(Tool, display.get());
  return 0;
}
