// The desktop compositor's pace and the monitor's refresh rate, for --vsync: dwmapi loaded at
// run time, as Windows without it runs the game all the same.
#include <windows.h>

#include <memory>
#include <type_traits>

#include "win32_api.h"

namespace win32 {

namespace {

struct LibraryFreer {
  void operator()(HMODULE library) const { FreeLibrary(library); }
};

using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;
using FlushFunction = HRESULT(WINAPI*)();
using EnabledFunction = HRESULT(WINAPI*)(BOOL*);

struct Dwm {
  LibraryHandle library;              // dwmapi.dll, while the process runs
  FlushFunction flush = nullptr;      // its DwmFlush, or none
  EnabledFunction enabled = nullptr;  // its DwmIsCompositionEnabled, or none
};

const Dwm& LoadedDwm() {
  static const Dwm dwm = [] {
    Dwm loaded;
    loaded.library.reset(LoadLibraryW(L"dwmapi.dll"));
    if (loaded.library) {
      loaded.flush = reinterpret_cast<FlushFunction>(
          reinterpret_cast<void*>(GetProcAddress(loaded.library.get(), "DwmFlush")));
      loaded.enabled = reinterpret_cast<EnabledFunction>(
          reinterpret_cast<void*>(GetProcAddress(loaded.library.get(), "DwmIsCompositionEnabled")));
    }
    return loaded;
  }();
  return dwm;
}

}  // namespace

bool AwaitComposition() {
  const Dwm& dwm = LoadedDwm();
  BOOL composing = FALSE;
  if (dwm.flush == nullptr || dwm.enabled == nullptr || FAILED(dwm.enabled(&composing)) ||
      composing == FALSE) {
    return false;
  }
  return SUCCEEDED(dwm.flush());
}

std::optional<std::int32_t> RefreshRate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  // 0 and 1 stand for the hardware's default rate, which Windows does not name.
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) == FALSE ||
      mode.dmDisplayFrequency <= 1) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(mode.dmDisplayFrequency);
}

}  // namespace win32
