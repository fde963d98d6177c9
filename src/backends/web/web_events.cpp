#include "web_events.h"

#include <emscripten/html5.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "backend.h"
#include "keys.h"
#include "touch.h"
#include "touch_events.h"
#include "web_keys.h"
#include "web_pad.h"
#include "web_page.h"
#include "window.h"

namespace {

constexpr const char* Canvas = "#canvas";
constexpr const char* QuitButton = "#quit";

// One event as a callback took it, waiting for the next event pump.
struct Queued {
  enum class Kind : std::uint8_t { Key, Pointer, FocusLost, TouchStart, TouchMove, TouchEnd, Quit };
  Kind kind = Kind::Key;
  Event event{};       // Key: the event to deliver; Pointer: its modifiers and buttons
  std::int32_t x = 0;  // Pointer: position in device pixels
  std::int32_t y = 0;
  TouchPoint touch{};  // TouchStart, TouchMove, TouchEnd: the touch that changed
};

std::int32_t layoutSerial = 0;         // the page's layout as the window last took it
std::optional<TouchStick> shownStick;  // the stick as the page last drew it

// A ring of fixed size, so that taking events allocates nothing. Whatever comes while it is
// full is dropped: far more than a frame's worth of input is already waiting.
class EventQueue {
 public:
  void Push(const Queued& queued) {
    if (count_ == slots_.size()) {
      return;
    }
    slots_[(first_ + count_) % slots_.size()] = queued;
    ++count_;
  }

  bool Pop(Queued& queued) {
    if (count_ == 0) {
      return false;
    }
    queued = slots_[first_];
    first_ = (first_ + 1) % slots_.size();
    --count_;
    return true;
  }

 private:
  std::array<Queued, 1024> slots_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

EventQueue queue;

// A held key repeats as further keydowns, taken as further KeyDowns. The browser's own
// action is kept back for the game's keys only.
EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* key, void* /*userData*/) {
  const std::int16_t keyCode = VirtualKeyOfCode(std::string_view(key->code));
  if (keyCode == 0) {
    return EM_FALSE;
  }
  const auto kind =
      eventType == EMSCRIPTEN_EVENT_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
  queue.Push({.kind = Queued::Kind::Key,
              .event = {.kind = kind,
                        .keyCode = keyCode,
                        .shift = modifiers::Of(key->shiftKey, key->ctrlKey, key->altKey)}});
  return IsGameKey(keyCode) ? EM_TRUE : EM_FALSE;
}

// The pointer over the canvas, from CSS pixels to the device pixel it falls in.
EM_BOOL OnMouseMove(int /*eventType*/, const EmscriptenMouseEvent* mouse, void* /*userData*/) {
  const double ratio = quorvel_device_pixel_ratio();
  queue.Push(
      {.kind = Queued::Kind::Pointer,
       .event = {.shift = modifiers::Of(mouse->shiftKey, mouse->ctrlKey, mouse->altKey),
                 .button = ButtonStateOf(mouse->buttons)},
       .x = static_cast<std::int32_t>(std::floor(static_cast<double>(mouse->targetX) * ratio)),
       .y = static_cast<std::int32_t>(std::floor(static_cast<double>(mouse->targetY) * ratio))});
  return EM_FALSE;
}

// Each touch that changed, over the canvas in CSS pixels. Taken here, a touch is no gesture of
// the browser's and arrives as no mouse event.
EM_BOOL OnTouch(int eventType, const EmscriptenTouchEvent* touches, void* /*userData*/) {
  const Queued::Kind kind = eventType == EMSCRIPTEN_EVENT_TOUCHSTART  ? Queued::Kind::TouchStart
                            : eventType == EMSCRIPTEN_EVENT_TOUCHMOVE ? Queued::Kind::TouchMove
                                                                      : Queued::Kind::TouchEnd;
  const auto density = static_cast<float>(quorvel_device_pixel_ratio());
  const std::span<const EmscriptenTouchPoint> points(touches->touches,
                                                     static_cast<std::size_t>(touches->numTouches));
  for (const EmscriptenTouchPoint& point : points) {
    if (point.isChanged) {
      queue.Push({.kind = kind,
                  .touch = {.id = static_cast<std::int32_t>(point.identifier),
                            .x = static_cast<float>(point.targetX),
                            .y = static_cast<float>(point.targetY),
                            .density = density}});
    }
  }
  return EM_TRUE;
}

EM_BOOL OnQuit(int /*eventType*/, const EmscriptenMouseEvent* /*click*/, void* /*userData*/) {
  queue.Push({.kind = Queued::Kind::Quit});
  return EM_TRUE;
}

// The page draws the stick over the canvas, never into the game's frame; told only of changes.
void ShowStick() {
  const std::optional<TouchStick> stick = HeldStick();
  if (stick == shownStick) {
    return;
  }
  shownStick = stick;
  if (stick) {
    quorvel_show_stick(stick->centreX, stick->centreY, stick->thumbX, stick->thumbY,
                       touch::StickRadius);
  } else {
    quorvel_hide_stick();
  }
}

// A new size of the viewport, ratio or scale, as the page counted it: a new scale runs
// Resize whatever the size, as the drawing area's blocks changed.
void TakeLayout() {
  const std::int32_t serial = quorvel_layout_serial();
  if (serial == layoutSerial) {
    return;
  }
  layoutSerial = serial;
  const std::int32_t scale = quorvel_display_scale();
  const std::int32_t width = quorvel_viewport_width();
  const std::int32_t height = quorvel_viewport_height();
  if (scale != DisplayScale()) {
    SetDisplayScale(scale);
    DeliverShownSize(width, height);
  } else {
    DeliverClientSize(width, height);
  }
}

// Without the keyboard no key is down and no touch holds anything: the page lost it to
// another window, or is hidden.
EM_BOOL OnBlur(int /*eventType*/, const EmscriptenFocusEvent* /*focus*/, void* /*userData*/) {
  queue.Push({.kind = Queued::Kind::FocusLost});
  return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int /*eventType*/, const EmscriptenVisibilityChangeEvent* visibility,
                           void* /*userData*/) {
  if (visibility->hidden) {
    queue.Push({.kind = Queued::Kind::FocusLost});
  }
  return EM_FALSE;
}

void Deliver(const Queued& queued) {
  switch (queued.kind) {
    case Queued::Kind::Key:
      DeliverKey(queued.event.kind, queued.event.keyCode, queued.event.shift);
      break;
    case Queued::Kind::Pointer:
      DeliverPointer(queued.x, queued.y, queued.event.shift, queued.event.button);
      break;
    case Queued::Kind::FocusLost:
      ReleaseTouches();
      ReleaseHeldKeys();
      break;
    case Queued::Kind::TouchStart:
      DeliverTouchStart(queued.touch);
      break;
    case Queued::Kind::TouchMove:
      DeliverTouchMove(queued.touch);
      break;
    case Queued::Kind::TouchEnd:
      DeliverTouchEnd(queued.touch.id);
      break;
    case Queued::Kind::Quit:
      DeliverTouchQuit();
      break;
  }
}

// Sets every callback, or with `listening` false takes them all away.
void SetCallbacks(bool listening) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, listening ? OnKey : nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, listening ? OnKey : nullptr);
  emscripten_set_mousemove_callback(Canvas, nullptr, EM_TRUE, listening ? OnMouseMove : nullptr);
  emscripten_set_touchstart_callback(Canvas, nullptr, EM_TRUE, listening ? OnTouch : nullptr);
  emscripten_set_touchmove_callback(Canvas, nullptr, EM_TRUE, listening ? OnTouch : nullptr);
  emscripten_set_touchend_callback(Canvas, nullptr, EM_TRUE, listening ? OnTouch : nullptr);
  emscripten_set_touchcancel_callback(Canvas, nullptr, EM_TRUE, listening ? OnTouch : nullptr);
  emscripten_set_click_callback(QuitButton, nullptr, EM_TRUE, listening ? OnQuit : nullptr);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, listening ? OnBlur : nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE,
                                           listening ? OnVisibilityChange : nullptr);
}

}  // namespace

void ListenToThePage() {
  SetCallbacks(true);
}

void StopListening() {
  SetCallbacks(false);
}

// A resize's handler pumps events itself, and so delivers the rest of the queue from within.
// The pad is polled after the queued events, as its state stands now.
void PumpEvents() {
  TakeLayout();
  Queued queued;
  while (queue.Pop(queued)) {
    Deliver(queued);
  }
  DeliverWebPad();
  ShowStick();
}
