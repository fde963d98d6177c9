// What the tests' Wayland tools share: the connection and the objects on it owned, failures
// said after the tool's name, and round trips that end the tool when the compositor refused a
// request.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace wayland_tool {

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct ProxyDestroyer {
  void operator()(wl_proxy* proxy) const { wl_proxy_destroy(proxy); }
};
using Display = std::unique_ptr<wl_display, DisplayCloser>;
using Proxy = std::unique_ptr<wl_proxy, ProxyDestroyer>;

// The types of a hand-described message without object arguments, of up to five arguments.
// wl_message takes its types through a pointer to non-const, so the array is not const.
inline constinit std::array<const wl_interface*, 5> NoTypes{};

// Says on standard error what failed, after the tool's name, and ends the tool with status 1.
[[noreturn]] inline void Fail(std::string_view tool, std::string_view what) {
  std::cerr << tool << ": " << what << std::endl;
  std::exit(1);
}

// Waits for the compositor to have read every request sent so far; a protocol error ends the
// tool.
inline void Reached(std::string_view tool, wl_display* display) {
  if (wl_display_roundtrip(display) < 0) {
    Fail(tool, std::string("the compositor refused a request: ") +
                   std::strerror(wl_display_get_error(display)));
  }
}

// Connects to the compositor that WAYLAND_DISPLAY and XDG_RUNTIME_DIR name.
inline Display Connect(std::string_view tool) {
  Display display{wl_display_connect(nullptr)};
  if (!display) {
    Fail(tool, "cannot connect to the Wayland compositor (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)");
  }
  return display;
}

// Returns once listener has heard, with data, every global the compositor announces. What it
// binds must go before the display does.
inline void ListGlobals(std::string_view tool, wl_display* display,
                        const wl_registry_listener& listener, void* data) {
  const Proxy registry{reinterpret_cast<wl_proxy*>(wl_display_get_registry(display))};
  wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry.get()), &listener, data);
  Reached(tool, display);
}

}  // namespace wayland_tool
