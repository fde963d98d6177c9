// The window's shared half: which keys are down, where the pointer is, the client area's
// size, and frmMain's answers from them.
#include "window.h"

#include <algorithm>
#include <array>

#include "dispatch.h"
#include "platform.h"
#include "raster.h"

namespace {

constexpr std::size_t SourceCount = 3;
constexpr std::size_t KeyCount = 256;

struct WindowEvents {
  // keys delivered down and not yet up, by source and key code
  std::array<std::array<bool, KeyCount>, SourceCount> heldKeys{};
  std::optional<PointerPosition> pointer;  // the last MouseMove's position
  std::int32_t clientWidth = 0;            // client area in pixels, as last taken
  std::int32_t clientHeight = 0;
  std::optional<PixelSize> scripted;  // the size a demo gives instead, while it plays
  std::int32_t scale = 1;             // screen pixels to a game pixel, across and down
  std::int32_t shownScale = 0;        // the last frame's, where the backend tells it
};

// Rounded down, also left of or above the window, where a captured pointer may be.
std::int32_t ScaledDown(std::int32_t screen, std::int32_t scale) {
  const std::int32_t quotient = screen / scale;
  return quotient * scale > screen ? quotient - 1 : quotient;
}

WindowEvents windowEvents;

bool& HeldFlag(std::size_t keyCode, KeySource source) {
  return windowEvents.heldKeys[static_cast<std::size_t>(source)][keyCode];
}

bool HeldByAny(std::size_t keyCode) {
  const auto& sources = windowEvents.heldKeys;
  return std::any_of(sources.begin(), sources.end(),
                     [keyCode](const auto& held) { return held[keyCode]; });
}

}  // namespace

void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift, KeySource source) {
  const auto code = static_cast<std::uint8_t>(keyCode);
  HeldFlag(code, source) = kind == Event::Kind::KeyDown;
  if (kind == Event::Kind::KeyUp && HeldByAny(code)) {
    return;
  }
  Dispatch(Event{.kind = kind, .keyCode = keyCode, .shift = shift});
}

bool IsKeyHeld(std::int16_t keyCode, KeySource source) {
  return HeldFlag(static_cast<std::uint8_t>(keyCode), source);
}

void ReleaseHeldKeys() {
  for (std::size_t keyCode = 0; keyCode < KeyCount; ++keyCode) {
    if (HeldByAny(keyCode)) {
      for (auto& held : windowEvents.heldKeys) {
        held[keyCode] = false;
      }
      Dispatch(Event{.kind = Event::Kind::KeyUp, .keyCode = static_cast<std::int16_t>(keyCode)});
    }
  }
}

void DeliverMouseMove(const Event& move) {
  windowEvents.pointer = PointerPosition{.x = move.x, .y = move.y};
  Dispatch(move);
}

std::optional<PointerPosition> LastPointer() {
  return windowEvents.pointer;
}

PointerPosition PointerOrCentre() {
  return windowEvents.pointer.value_or(
      PointerPosition{.x = picMain.ScaleWidth() / 2, .y = picMain.ScaleHeight() / 2});
}

void SetDisplayScale(std::int32_t scale) {
  windowEvents.scale = scale < 1 ? 1 : scale;
}

std::int32_t DisplayScale() {
  return windowEvents.scale;
}

void SetShownScale(std::int32_t scale) {
  windowEvents.shownScale = scale;
}

std::int32_t ShownScale() {
  return windowEvents.shownScale > 0 ? windowEvents.shownScale : windowEvents.scale;
}

void DeliverShownSize(std::int32_t screenWidth, std::int32_t screenHeight) {
  SetClientSize(ScaledDown(screenWidth, windowEvents.scale),
                ScaledDown(screenHeight, windowEvents.scale));
  Dispatch(Event{.kind = Event::Kind::Resize});
}

void DeliverClientSize(std::int32_t screenWidth, std::int32_t screenHeight) {
  if (ScaledDown(screenWidth, windowEvents.scale) == windowEvents.clientWidth &&
      ScaledDown(screenHeight, windowEvents.scale) == windowEvents.clientHeight) {
    return;
  }
  DeliverShownSize(screenWidth, screenHeight);
}

void DeliverPointer(std::int32_t screenX, std::int32_t screenY, std::int16_t shift,
                    std::int16_t button) {
  DeliverMouseMove(Event{.kind = Event::Kind::MouseMove,
                         .shift = shift,
                         .button = button,
                         .x = static_cast<float>(InGamePixels(screenX)),
                         .y = static_cast<float>(InGamePixels(screenY))});
}

std::int32_t InGamePixels(std::int32_t screen) {
  return ScaledDown(screen, windowEvents.scale);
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
