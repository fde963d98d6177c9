// Keys and the pointer for tests on KWin, through its fake-input protocol
// (org_kde_kwin_fake_input, listed when KWin runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
// It does what its standard input asks, one line at a time:
//
//   press CODE     CODE an evdev key code (18 is E, 1 is Escape)
//   release CODE
//   move X Y       the pointer to (X, Y) in logical pixels
//   click          the left button pressed and released
//
// It prints "ready" once KWin has the device and "ok" once each line has reached KWin. KWin
// adds the fake device to its seat when this binds; a test starts it before the program it
// types into, so that the seat has a keyboard when that program's window appears.
//
// Usage: kwin_fake_input  (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)
#include <wayland-client.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "fake-input-client-protocol.h"

namespace {

constexpr std::uint32_t FakeInputVersion = 4;  // keyboard_key came in version 4
constexpr std::uint32_t LeftButton = 0x110;    // BTN_LEFT
constexpr std::uint32_t Released = 0;
constexpr std::uint32_t Pressed = 1;

struct Globals {
  org_kde_kwin_fake_input* fakeInput = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::string_view(interface) == org_kde_kwin_fake_input_interface.name &&
      version >= FakeInputVersion) {
    globals.fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, FakeInputVersion));
  }
}

constexpr wl_registry_listener RegistryListener{
    .global = OnGlobal, .global_remove = [](void*, wl_registry*, std::uint32_t) {}};

// Carries out one line; false when it is not understood.
bool Run(org_kde_kwin_fake_input* device, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "press" || verb == "release") {
    std::uint32_t code = 0;
    if (!(words >> code)) {
      return false;
    }
    org_kde_kwin_fake_input_keyboard_key(device, code, verb == "press" ? Pressed : Released);
    return true;
  }
  if (verb == "move") {
    double x = 0;
    double y = 0;
    if (!(words >> x >> y)) {
      return false;
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(device, wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
    return true;
  }
  if (verb == "click") {
    org_kde_kwin_fake_input_button(device, LeftButton, Pressed);
    org_kde_kwin_fake_input_button(device, LeftButton, Released);
    return true;
  }
  return false;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::cerr << "kwin_fake_input: cannot connect to the compositor\n";
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.fakeInput == nullptr) {
    std::cerr << "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input version "
              << FakeInputVersion << " (KWin with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 does)\n";
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(globals.fakeInput, "quorvel tests", "driving the game");
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (!Run(globals.fakeInput, line)) {
      std::cerr << "kwin_fake_input: not understood: " << line << '\n';
      return 2;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::cerr << "kwin_fake_input: the compositor went away\n";
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  org_kde_kwin_fake_input_destroy(globals.fakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
