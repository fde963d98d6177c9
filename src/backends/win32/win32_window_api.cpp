// The window, its message queue and its pixels, from user32 and gdi32.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <type_traits>

#include "end_at_once.h"
#include "win32_api.h"

namespace win32 {
namespace {

constexpr wchar_t ClassName[] = L"Quorvel";
constexpr WORD IconResource = 1;  // the icon in quorvel.rc

struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};

struct WindowState {
  std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer> window;
  HDC dc = nullptr;  // the class's own device context: one for the window's whole life
  ImageSource source = nullptr;
  std::deque<WindowMessage> queue;
};

WindowState state;

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) {
    return {};
  }
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// What failed and Windows' own words for why. Error 0 reads "The operation completed
// successfully", which must never stand as the reason for a failure.
std::string Failure(const std::string& what) {
  const DWORD error = GetLastError();
  if (error == ERROR_SUCCESS) {
    return what + ": the system gave no reason";
  }
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
  std::string reason = owned ? Utf8Of(owned.get()) : "error " + std::to_string(error);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
    reason.pop_back();
  }
  return what + ": " + reason;
}

void Queue(const WindowMessage& message) {
  state.queue.push_back(message);
}

// The modifier keys as they stood when the message was sent.
std::int16_t ShiftState() {
  return modifiers::Of(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                       GetKeyState(VK_MENU) < 0);
}

WindowMessage KeyMessage(WindowMessage::Kind kind, LPARAM lParam) {
  return {.kind = kind,
          .scanCode = static_cast<std::uint16_t>((lParam >> 16) & 0xFF),
          .extended = ((lParam >> 24) & 1) != 0,
          .shift = ShiftState()};
}

WindowMessage MouseMessage(WPARAM wParam, LPARAM lParam) {
  const std::int16_t button = buttons::Of((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0,
                                          (wParam & MK_MBUTTON) != 0);
  // Client coordinates are signed 16-bit halves of lParam.
  return {.kind = WindowMessage::Kind::MouseMove,
          .shift = ShiftState(),
          .button = button,
          .x = static_cast<std::int16_t>(lParam & 0xFFFF),
          .y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

MONITORINFO MonitorOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  return info;
}

// Maximised means the monitor's work area, also for a window without a caption, which
// Windows would otherwise spread over the taskbar.
void LimitToWorkArea(HWND window, MINMAXINFO& limits) {
  const MONITORINFO monitor = MonitorOf(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
  limits.ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left,
                          monitor.rcWork.top - monitor.rcMonitor.top};
  limits.ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                      monitor.rcWork.bottom - monitor.rcWork.top};
}

// Each pixel a scale x scale block of device pixels, each taken whole (no blend), and the
// client area right of and below the last whole block black.
void Zoom(HDC dc, const Image& image, BITMAPINFO format) {
  RECT client{};
  GetClientRect(WindowFromDC(dc), &client);
  const int width = std::min<int>(image.width, client.right / image.scale);
  const int height = std::min<int>(image.height, client.bottom / image.scale);
  // Only the rows shown, so that the whole bitmap is the source, whichever corner Windows
  // counts a top-down bitmap's rows from.
  format.bmiHeader.biHeight = -height;
  StretchDIBits(dc, 0, 0, width * image.scale, height * image.scale, 0, 0, width, height,
                image.pixels, &format, DIB_RGB_COLORS, SRCCOPY);
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT right{width * image.scale, 0, client.right, client.bottom};
  const RECT below{0, height * image.scale, width * image.scale, client.bottom};
  FillRect(dc, &right, black);
  FillRect(dc, &below, black);
}

void Draw(HDC dc, const Image& image) {
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
    return;
  }
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = image.pitch;
  format.bmiHeader.biHeight = -image.height;  // negative: the top row comes first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;  // 0x00RRGGBB words, as the image keeps them
  format.bmiHeader.biCompression = BI_RGB;
  if (image.scale > 1) {
    Zoom(dc, image, format);
    return;
  }
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0,
                    0, 0, static_cast<UINT>(image.height), image.pixels, &format, DIB_RGB_COLORS);
}

void Repaint(HWND window) {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  if (state.source != nullptr) {
    Draw(dc, state.source());
  }
  EndPaint(window, &paint);
}

// Every message the program answers to waits in the queue; the program's own code runs
// when it asks for events, never in here.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Queue(KeyMessage(WindowMessage::Kind::KeyDown, lParam));
      break;  // on to the default, so that Alt+F4 still closes the window
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Queue(KeyMessage(WindowMessage::Kind::KeyUp, lParam));
      break;
    case WM_MOUSEMOVE:
      Queue(MouseMessage(wParam, lParam));
      return 0;
    case WM_SIZE:
      // Minimised, the window keeps its drawing area for when it comes back.
      if (wParam != SIZE_MINIMIZED) {
        Queue({.kind = WindowMessage::Kind::Size,
               .x = static_cast<std::int32_t>(lParam & 0xFFFF),
               .y = static_cast<std::int32_t>((lParam >> 16) & 0xFFFF)});
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        Queue({.kind = WindowMessage::Kind::FocusLost});
      }
      break;
    case WM_KILLFOCUS:
      Queue({.kind = WindowMessage::Kind::FocusLost});
      return 0;
    case WM_CLOSE:
      Queue({.kind = WindowMessage::Kind::Close});
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another density: Windows proposes the window's new place.
      const RECT& proposed = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                   proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
      Queue({.kind = WindowMessage::Kind::Density, .x = static_cast<std::int32_t>(LOWORD(wParam))});
      return 0;
    }
    case WM_GETMINMAXINFO:
      LimitToWorkArea(window, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_PAINT:
      Repaint(window);
      return 0;
    case WM_ENDSESSION:
      // Log-off or shut-down (agreed to in WM_QUERYENDSESSION, which the default answers
      // yes): Windows ends the process once this returns, so the session is written now.
      if (wParam != FALSE) {
        EndWithoutDisplay("Windows is ending the session (log-off or shut-down); the game ends");
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IconResource));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = ClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::string OpenWindow(const std::string& caption, ImageSource source) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance)) {
    return Failure("cannot register the window class");
  }
  const RECT work = MonitorOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)).rcWork;
  state.source = source;
  // A tool window stays out of the taskbar.
  state.window.reset(CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, WideOf(caption).c_str(), WS_POPUP,
                                     work.left, work.top, work.right - work.left,
                                     work.bottom - work.top, nullptr, nullptr, instance, nullptr));
  if (!state.window) {
    return Failure(
        "cannot create a borderless window of " + std::to_string(work.right - work.left) + " x " +
        std::to_string(work.bottom - work.top) + " pixels at (" + std::to_string(work.left) + ", " +
        std::to_string(work.top) + "), the primary monitor's work area");
  }
  state.dc = GetDC(state.window.get());
  // A zoom takes the nearest pixel whole, where the default would merge rows it drops.
  SetStretchBltMode(state.dc, COLORONCOLOR);
  ShowWindow(state.window.get(), SW_SHOWMAXIMIZED);
  SetForegroundWindow(state.window.get());
  SetFocus(state.window.get());
  return {};
}

void CloseWindow() {
  state.window.reset();
  state.dc = nullptr;
  state.queue.clear();
}

bool WindowIsOpen() {
  return state.window != nullptr;
}

Size ClientSize() {
  RECT client{};
  GetClientRect(state.window.get(), &client);
  return {client.right - client.left, client.bottom - client.top};
}

std::int32_t WindowDpi() {
  return static_cast<std::int32_t>(GetDpiForWindow(state.window.get()));
}

void PumpMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    DispatchMessageW(&message);
  }
}

std::optional<WindowMessage> NextMessage() {
  if (state.queue.empty()) {
    return std::nullopt;
  }
  const WindowMessage message = state.queue.front();
  state.queue.pop_front();
  return message;
}

void Present(const Image& image) {
  if (state.dc == nullptr) {
    return;
  }
  Draw(state.dc, image);
  GdiFlush();
}

}  // namespace win32
