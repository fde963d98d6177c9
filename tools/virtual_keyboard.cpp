// A keyboard for tests on a Wayland compositor: it appears on the seat through the
// virtual-keyboard protocol with xkbcommon's ordinary evdev/pc105/us keymap, so keys arrive at
// their real positions, and it types what its standard input asks, one line at a time:
//
//   press KEY      KEY an evdev key code (18) or a key name (e, escape, up, return)
//   release KEY
//
// It prints "ready" once the compositor has the keyboard and "ok" once each line has reached
// the compositor, and it stays on the seat until its input closes, releasing any key still
// held. A headless seat has no keyboard until one appears, and a key pressed as it appears
// reaches clients only in wl_keyboard.enter, so a test starts this before the program it types
// into.
//
// Usage: virtual_keyboard  (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "wayland_tool.h"
#include "wlr_protocols.h"

namespace {

// The protocol is not in Debian's wayland-protocols, and its interface is small: it is
// described here as wayland-scanner would, requests in the protocol's order, no events.
constexpr std::uint32_t KeymapRequest = 0;
constexpr std::uint32_t KeyRequest = 1;
constexpr std::uint32_t ModifiersRequest = 2;
constexpr std::uint32_t DestroyRequest = 3;
constexpr std::uint32_t CreateKeyboardRequest = 0;

using wayland_tool::NoTypes;
const std::array<wl_message, 4> KeyboardRequests{{
    {"keymap", "uhu", NoTypes.data()},
    {"key", "uuu", NoTypes.data()},
    {"modifiers", "uuuu", NoTypes.data()},
    {"destroy", "", NoTypes.data()},
}};
const wl_interface KeyboardInterface{"zwp_virtual_keyboard_v1", 1, KeyboardRequests.size(),
                                     KeyboardRequests.data(),   0, nullptr};
// Not const, as wayland_tool::NoTypes says.
constinit std::array<const wl_interface*, 2> CreateTypes{&wl_seat_interface, &KeyboardInterface};
const std::array<wl_message, 1> ManagerRequests{
    {{"create_virtual_keyboard", "on", CreateTypes.data()}}};
const wl_interface ManagerInterface{"zwp_virtual_keyboard_manager_v1",
                                    1,
                                    ManagerRequests.size(),
                                    ManagerRequests.data(),
                                    0,
                                    nullptr};

struct ContextFreer {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFreer {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateFreer {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using wayland_tool::Proxy;
constexpr std::string_view Tool = "virtual_keyboard";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

struct Globals {
  Proxy seat;            // the first seat announced
  Proxy manager;         // zwp_virtual_keyboard_manager_v1
  Proxy pointerManager;  // zwlr_virtual_pointer_manager_v1
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  auto bind = [&](const wl_interface& wanted) {
    return Proxy(static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wanted, 1)));
  };
  if (std::string_view(interface) == wl_seat_interface.name && !globals.seat) {
    globals.seat = bind(wl_seat_interface);
  } else if (std::string_view(interface) == ManagerInterface.name) {
    globals.manager = bind(ManagerInterface);
  } else if (std::string_view(interface) == wlr::PointerManagerInterface.name) {
    globals.pointerManager = bind(wlr::PointerManagerInterface);
  }
}

void Withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Withdrawn};

[[noreturn]] void Fail(std::string_view what) {
  wayland_tool::Fail(Tool, what);
}

// Milliseconds on one clock for every request, as the protocol asks; it wraps like the
// compositor's own.
std::uint32_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Keyboard {
 public:
  Keyboard(wl_display* display, const Globals& globals) : display_(display) {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap_) {
      Fail("xkbcommon cannot compile the evdev/pc105/us keymap");
    }
    state_.reset(xkb_state_new(keymap_.get()));
    keyboard_.reset(wl_proxy_marshal_flags(globals.manager.get(), CreateKeyboardRequest,
                                           &KeyboardInterface, 1, 0, globals.seat.get(), nullptr));
    UploadKeymap();
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  ~Keyboard() {
    const std::set<std::uint32_t> held = held_;
    for (const std::uint32_t key : held) {
      Send(key, false);
    }
    wl_proxy_marshal_flags(keyboard_.release(), DestroyRequest, nullptr, 1,
                           WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display_);
  }

  // The evdev code of a key named as in xkbcommon's keysyms (case aside), or given as a number.
  std::optional<std::uint32_t> CodeOf(std::string_view name) const {
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code);
    if (error == std::errc() && end == name.data() + name.size()) {
      return code;
    }
    const xkb_keysym_t wanted =
        xkb_keysym_from_name(std::string(name).c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (wanted == XKB_KEY_NoSymbol) {
      return std::nullopt;
    }
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get());
         key <= xkb_keymap_max_keycode(keymap_.get()); ++key) {
      const xkb_keysym_t* symbols = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), key, 0, 0, &symbols);
      for (int i = 0; i < count; ++i) {
        if (xkb_keysym_to_lower(symbols[i]) == xkb_keysym_to_lower(wanted)) {
          return key - EvdevOffset;
        }
      }
    }
    return std::nullopt;
  }

  void Send(std::uint32_t code, bool down) {
    wl_proxy_marshal_flags(keyboard_.get(), KeyRequest, nullptr, 1, 0, Now(), code,
                           down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (down) {
      held_.insert(code);
    } else {
      held_.erase(code);
    }
    // The seat takes modifiers only from this request, so Shift held must be said here too.
    const auto changed =
        xkb_state_update_key(state_.get(), code + EvdevOffset, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (changed != 0) {
      wl_proxy_marshal_flags(keyboard_.get(), ModifiersRequest, nullptr, 1, 0,
                             xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
                             xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
                             xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
                             xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    }
  }

 private:
  static constexpr xkb_keycode_t EvdevOffset = 8;  // xkb key codes are evdev's plus 8

  void UploadKeymap() {
    const std::unique_ptr<char, decltype(&std::free)> text{
        xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free};
    // The size counts the closing NUL, as wl_keyboard's keymaps do.
    const std::size_t size = std::strlen(text.get()) + 1;
    const FileDescriptor file(memfd_create("keymap", MFD_CLOEXEC));
    if (file.Get() < 0 || write(file.Get(), text.get(), size) != static_cast<ssize_t>(size)) {
      Fail("cannot put the keymap in a memory file");
    }
    wl_proxy_marshal_flags(keyboard_.get(), KeymapRequest, nullptr, 1, 0,
                           WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.Get(),
                           static_cast<std::uint32_t>(size));
  }

  wl_display* display_;
  std::unique_ptr<xkb_context, ContextFreer> context_;
  std::unique_ptr<xkb_keymap, KeymapFreer> keymap_;
  std::unique_ptr<xkb_state, StateFreer> state_;
  Proxy keyboard_;
  std::set<std::uint32_t> held_;
};

// A pointer on the seat that never moves, there for as long as this lives.
class StillPointer {
 public:
  explicit StillPointer(const Globals& globals)
      : pointer_(wl_proxy_marshal_flags(globals.pointerManager.get(), wlr::CreatePointerRequest,
                                        &wlr::PointerInterface, 1, 0, globals.seat.get(),
                                        nullptr)) {}
  StillPointer(const StillPointer&) = delete;
  StillPointer& operator=(const StillPointer&) = delete;
  ~StillPointer() {
    wl_proxy_marshal_flags(pointer_.release(), wlr::DestroyPointerRequest, nullptr, 1,
                           WL_MARSHAL_FLAG_DESTROY);
  }

 private:
  Proxy pointer_;
};

// Sends the request and waits for the compositor to have read it, so that an "ok" printed
// after it means the key is on the seat. A protocol error ends the program.
void Reached(wl_display* display) {
  wayland_tool::Reached(Tool, display);
}

}  // namespace

int main() {
  const wayland_tool::Display display = wayland_tool::Connect(Tool);
  Globals globals;
  wayland_tool::ListGlobals(Tool, display.get(), RegistryListener, &globals);
  if (!globals.seat || !globals.manager || !globals.pointerManager) {
    Fail(
        "the compositor offers no seat, no zwp_virtual_keyboard_manager_v1 or no "
        "zwlr_virtual_pointer_manager_v1");
  }
  const StillPointer pointer(globals);
  Keyboard keyboard(display.get(), globals);
  Reached(display.get());
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string_view text(line);
    const std::size_t space = text.find(' ');
    const std::string_view verb = text.substr(0, space);
    const std::optional<std::uint32_t> code =
        space == std::string_view::npos ? std::nullopt : keyboard.CodeOf(text.substr(space + 1));
    if ((verb != "press" && verb != "release") || !code) {
      Fail("cannot read \"" + line + "\"; write \"press KEY\" or \"release KEY\"");
    }
    keyboard.Send(*code, verb == "press");
    Reached(display.get());
    std::cout << "ok" << std::endl;
  }
  return 0;
}
