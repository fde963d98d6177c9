// What every window does with its keys and sizes, whichever backend reports them: no key
// stays held once the window has lost the keyboard, and Resize runs only for a new size.
#include <array>

#include "backend.h"
#include "platform.h"
#include "session.h"

namespace {

struct WindowEvents {
  std::array<bool, 256> heldKeys{};  // keys delivered down and not yet up, by key code
  std::int32_t clientWidth = 0;      // client area in pixels, as last taken
  std::int32_t clientHeight = 0;
};

WindowEvents windowEvents;

}  // namespace

void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift) {
  windowEvents.heldKeys[static_cast<std::uint8_t>(keyCode)] = kind == Event::Kind::KeyDown;
  Dispatch(Event{.kind = kind, .keyCode = keyCode, .shift = shift});
}

void ReleaseHeldKeys() {
  for (std::size_t keyCode = 0; keyCode < windowEvents.heldKeys.size(); ++keyCode) {
    if (windowEvents.heldKeys[keyCode]) {
      DeliverKey(Event::Kind::KeyUp, static_cast<std::int16_t>(keyCode), 0);
    }
  }
}

void DeliverShownSize(std::int32_t width, std::int32_t height) {
  SetClientSize(width, height);
  Dispatch(Event{.kind = Event::Kind::Resize});
}

void DeliverClientSize(std::int32_t width, std::int32_t height) {
  if (width == windowEvents.clientWidth && height == windowEvents.clientHeight) {
    return;
  }
  DeliverShownSize(width, height);
}

void SetClientSize(std::int32_t width, std::int32_t height) {
  windowEvents.clientWidth = width;
  windowEvents.clientHeight = height;
}

void ResetWindowEvents() {
  windowEvents = WindowEvents{};
}

// A demo being played gives its own size, whatever the screen.
float Form::ScaleWidth() const {
  const auto scripted = session::ScriptedClientSize();
  return static_cast<float>(scripted ? scripted->first : windowEvents.clientWidth);
}

float Form::ScaleHeight() const {
  const auto scripted = session::ScriptedClientSize();
  return static_cast<float>(scripted ? scripted->second : windowEvents.clientHeight);
}
