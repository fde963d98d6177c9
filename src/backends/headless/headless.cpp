#include "headless.h"

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

#include "backend.h"
#include "dispatch.h"
#include "folder_overrides.h"
#include "frame_pacer.h"
#include "platform.h"
#include "session.h"
#include "window.h"

namespace {

constexpr std::int32_t OpeningWidth = 1280;
constexpr std::int32_t OpeningHeight = 1024;

struct Window {
  std::deque<Event> queue{};
  std::deque<std::pair<std::int32_t, std::int32_t>> queuedSizes{};  // one per queued Resize
  std::uint32_t tick = 0;
  std::uint32_t tickStep = 0;
  std::int64_t refreshes = 0;
  std::int64_t pumps = 0;
  void (*displayWaitObserver)() = nullptr;
  std::optional<std::chrono::nanoseconds> refreshPeriod{};
};

Window& State() {
  static Window window = [] {
    SetClientSize(OpeningWidth, OpeningHeight);
    return Window{};
  }();
  return window;
}

void Queue(const Event& event) {
  State().queue.push_back(event);
}

}  // namespace

namespace headless {

void Reset() {
  State() = Window{};
  ResetWindowEvents();
  ResetSession();
  ::SetClientSize(OpeningWidth, OpeningHeight);
  SetPictureFolderOverride({});
  SetProgramFolderOverride({});
}

void SetClientSize(std::int32_t width, std::int32_t height) {
  State();
  ::SetClientSize(width, height);
}

void QueueKeyDown(std::int16_t keyCode, std::int16_t shift) {
  Queue({.kind = Event::Kind::KeyDown, .keyCode = keyCode, .shift = shift});
}

void QueueKeyUp(std::int16_t keyCode, std::int16_t shift) {
  Queue({.kind = Event::Kind::KeyUp, .keyCode = keyCode, .shift = shift});
}

void QueueMouseMove(float x, float y) {
  Queue({.kind = Event::Kind::MouseMove, .x = x, .y = y});
}

void QueueResize(std::int32_t width, std::int32_t height) {
  State().queuedSizes.emplace_back(width, height);
  Queue({.kind = Event::Kind::Resize});
}

void QueueClose() {
  Queue({.kind = Event::Kind::Close});
}

void SetTickCount(std::uint32_t now) {
  State().tick = now;
}

void SetTickStep(std::uint32_t step) {
  State().tickStep = step;
}

void SetAppPath(const std::string& folder) {
  SetProgramFolderOverride(folder);
}

void RedirectPictures(const std::string& folder) {
  SetPictureFolderOverride(folder);
}

void OnDisplayWait(void (*observer)()) {
  State().displayWaitObserver = observer;
}

void SetRefreshRate(int hertz) {
  State().refreshPeriod = hertz > 0 ? std::optional(FrameInterval(hertz)) : std::nullopt;
}

std::int64_t RefreshCount() {
  return State().refreshes;
}

std::int64_t DoEventsCount() {
  return State().pumps;
}

}  // namespace headless

void Form::Show() const {
  DeliverShownSize(static_cast<std::int32_t>(ScaleWidth()),
                   static_cast<std::int32_t>(ScaleHeight()));
}

void PresentDrawingArea() {
  ++State().refreshes;
}

// No display to follow: paced by the shared clock at the rate set, else at an assumed one.
DisplayPace BeginDisplayWait() {
  if (State().displayWaitObserver != nullptr) {
    State().displayWaitObserver();
  }
  return {.followed = false, .period = DisplayRefreshPeriod()};
}

std::optional<std::chrono::nanoseconds> DisplayRefreshPeriod() {
  return State().refreshPeriod;
}

bool AwaitDisplay(std::chrono::steady_clock::time_point /*deadline*/) {
  return true;
}

std::optional<std::chrono::steady_clock::time_point> DisplaySignalTime() {
  return std::nullopt;
}

void PumpEvents() {
  Window& window = State();
  ++window.pumps;
  while (!window.queue.empty()) {
    const Event event = window.queue.front();
    window.queue.pop_front();
    switch (event.kind) {
      case Event::Kind::KeyDown:
      case Event::Kind::KeyUp:
        DeliverKey(event.kind, event.keyCode, event.shift);
        break;
      case Event::Kind::Resize: {
        const auto [width, height] = window.queuedSizes.front();
        window.queuedSizes.pop_front();
        DeliverClientSize(width, height);
        break;
      }
      case Event::Kind::MouseMove:
        DeliverMouseMove(event);
        break;
      case Event::Kind::Close:
        Dispatch(event);
        break;
    }
  }
}

void End() {
  throw headless::Ended{};
}

std::int32_t GetTickCount() {
  Window& window = State();
  const std::uint32_t now = window.tick;
  window.tick += window.tickStep;
  return static_cast<std::int32_t>(now);
}

void ReportFatalError(const std::string& message) {
  throw headless::Fatal(message);
}
