// The clock, text conversion and message boxes, from kernel32 and user32.
#include <windows.h>

#include "win32_api.h"

namespace win32 {

std::uint32_t TickCount() {
  return GetTickCount();
}

std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int bytes = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), length);
  return wide;
}

void ShowErrorBox(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, WideOf(text).c_str(), WideOf(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace win32
