// The one Win32 window, frmMain with picMain filling it: opened by Form::Show, drawn by
// PresentDrawingArea, its queued messages turned into our events by PumpEvents.
#include "backend.h"
#include "dispatch.h"
#include "display_scale.h"
#include "platform.h"
#include "raster.h"
#include "win32_api.h"
#include "win32_gamepad.h"
#include "win32_keys.h"
#include "window.h"

namespace {

win32::Image DrawingAreaImage() {
  const raster::ReadOnlyView view = raster::ReadView(DrawingAreaSurface());
  return {view.pixels, view.width, view.height, static_cast<std::int32_t>(view.pitch),
          DisplayScale()};
}

void OpenMainWindow() {
  const std::string failure = win32::OpenWindow("Quorvel", DrawingAreaImage);
  if (!failure.empty()) {
    ReportFatalError("Cannot open the window: " + failure);
  }
  SetDisplayScale(display_scale::Choose(display_scale::FromDpi(win32::WindowDpi())));
}

void Deliver(const win32::WindowMessage& message) {
  using Kind = win32::WindowMessage::Kind;
  switch (message.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: {
      const std::int16_t keyCode = VirtualKeyOfScanCode(message.scanCode, message.extended);
      if (keyCode != 0) {
        DeliverKey(message.kind == Kind::KeyDown ? Event::Kind::KeyDown : Event::Kind::KeyUp,
                   keyCode, message.shift);
      }
      break;
    }
    case Kind::MouseMove:
      DeliverPointer(message.x, message.y, message.shift, message.button);
      break;
    case Kind::Size:
      DeliverClientSize(message.x, message.y);
      break;
    case Kind::Density: {
      SetDisplayScale(display_scale::Choose(display_scale::FromDpi(message.x)));
      const win32::Size size = win32::ClientSize();
      DeliverShownSize(size.width, size.height);
      break;
    }
    case Kind::FocusLost:
      ReleaseHeldKeys();
      break;
    case Kind::Close:
      Dispatch(Event{.kind = Event::Kind::Close});
      break;
  }
}

}  // namespace

void Form::Show() const {
  if (!win32::WindowIsOpen()) {
    OpenMainWindow();
  }
  const win32::Size size = win32::ClientSize();
  DeliverShownSize(size.width, size.height);
}

void PresentDrawingArea() {
  if (win32::WindowIsOpen()) {
    win32::Present(DrawingAreaImage());
  }
}

// Windows' messages go through the window procedure into the queue first; then each is
// delivered, the oldest first. A handler that pumps events itself takes over the rest.
// The pad is polled after them, as its state stands now.
void PumpEvents() {
  win32::PumpMessages();
  while (const std::optional<win32::WindowMessage> message = win32::NextMessage()) {
    Deliver(*message);
  }
  DeliverGamepad();
}
