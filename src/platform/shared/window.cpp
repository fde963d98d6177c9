// The window's shared half: which keys are down, the client area's size, and frmMain's
// answers from them.
#include "window.h"

#include <array>

#include "dispatch.h"
#include "platform.h"
#include "raster.h"

namespace {

struct WindowEvents {
  std::array<bool, 256> heldKeys{};  // keys delivered down and not yet up, by key code
  std::int32_t clientWidth = 0;      // client area in pixels, as last taken
  std::int32_t clientHeight = 0;
  std::optional<PixelSize> scripted;  // the size a demo gives instead, while it plays
  std::int32_t scale = 1;             // screen pixels to a game pixel, across and down
  PixelPoint pointer;                 // the game pixel of the last pointer position
};

// Rounded down, also left of or above the window, where a captured pointer may be.
std::int32_t InGamePixels(std::int32_t screen, std::int32_t scale) {
  const std::int32_t quotient = screen / scale;
  return quotient * scale > screen ? quotient - 1 : quotient;
}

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

void SetDisplayScale(std::int32_t scale) {
  windowEvents.scale = scale < 1 ? 1 : scale;
}

std::int32_t DisplayScale() {
  return windowEvents.scale;
}

void DeliverShownSize(std::int32_t screenWidth, std::int32_t screenHeight) {
  SetClientSize(InGamePixels(screenWidth, windowEvents.scale),
                InGamePixels(screenHeight, windowEvents.scale));
  Dispatch(Event{.kind = Event::Kind::Resize});
}

void DeliverClientSize(std::int32_t screenWidth, std::int32_t screenHeight) {
  if (InGamePixels(screenWidth, windowEvents.scale) == windowEvents.clientWidth &&
      InGamePixels(screenHeight, windowEvents.scale) == windowEvents.clientHeight) {
    return;
  }
  DeliverShownSize(screenWidth, screenHeight);
}

void DeliverPointer(std::int32_t screenX, std::int32_t screenY, std::int16_t shift,
                    std::int16_t button) {
  windowEvents.pointer = {.x = InGamePixels(screenX, windowEvents.scale),
                          .y = InGamePixels(screenY, windowEvents.scale)};
  Dispatch(Event{.kind = Event::Kind::MouseMove,
                 .shift = shift,
                 .button = button,
                 .x = static_cast<float>(windowEvents.pointer.x),
                 .y = static_cast<float>(windowEvents.pointer.y)});
}

PixelPoint LastPointer() {
  return windowEvents.pointer;
}

void SetClientSize(std::int32_t width, std::int32_t height) {
  windowEvents.clientWidth = width;
  windowEvents.clientHeight = height;
}

void SetScriptedClientSize(std::optional<PixelSize> size) {
  windowEvents.scripted = size;
}

void ResetWindowEvents() {
  windowEvents = WindowEvents{};
}

float Form::ScaleWidth() const {
  const auto& scripted = windowEvents.scripted;
  return static_cast<float>(scripted ? scripted->width : windowEvents.clientWidth);
}

float Form::ScaleHeight() const {
  const auto& scripted = windowEvents.scripted;
  return static_cast<float>(scripted ? scripted->height : windowEvents.clientHeight);
}

std::int32_t Form::hDC() const {
  static const std::int32_t reference = CreateCompatibleDC(0);
  return reference;
}
