// XInput, loaded at run time: a Windows without it, or without a pad, plays on the keyboard.
#include <windows.h>
#include <xinput.h>

#include <memory>
#include <type_traits>

#include "win32_api.h"

namespace win32 {

static_assert(xinput::DpadUp == XINPUT_GAMEPAD_DPAD_UP);
static_assert(xinput::DpadDown == XINPUT_GAMEPAD_DPAD_DOWN);
static_assert(xinput::DpadLeft == XINPUT_GAMEPAD_DPAD_LEFT);
static_assert(xinput::DpadRight == XINPUT_GAMEPAD_DPAD_RIGHT);
static_assert(xinput::Back == XINPUT_GAMEPAD_BACK);
static_assert(GamepadSlots == XUSER_MAX_COUNT);

namespace {

struct LibraryFreer {
  void operator()(HMODULE library) const { FreeLibrary(library); }
};

using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;
using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

struct XInput {
  LibraryHandle library;                // the DLL, while the process runs
  GetStateFunction getState = nullptr;  // its XInputGetState, or none
};

XInput Load() {
  XInput loaded;
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
    loaded.library.reset(LoadLibraryW(name));
    if (loaded.library) {
      break;
    }
  }
  if (loaded.library) {
    loaded.getState = reinterpret_cast<GetStateFunction>(
        reinterpret_cast<void*>(GetProcAddress(loaded.library.get(), "XInputGetState")));
  }
  return loaded;
}

}  // namespace

std::optional<GamepadState> ReadGamepad(std::uint32_t slot) {
  static const XInput xinput = Load();
  XINPUT_STATE state{};
  if (xinput.getState == nullptr || xinput.getState(slot, &state) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const XINPUT_GAMEPAD& pad = state.Gamepad;
  return GamepadState{.buttons = pad.wButtons,
                      .thumbLX = pad.sThumbLX,
                      .thumbLY = pad.sThumbLY,
                      .thumbRX = pad.sThumbRX};
}

}  // namespace win32
