// SDL's events translated into ours and run through Dispatch, one at a time, as PumpEvents
// finds them.
#include <SDL.h>

#include <cstdint>

#include "backend.h"
#include "dispatch.h"
#include "sdl_keys.h"
#include "sdl_pad.h"
#include "sdl_test_pad.h"
#include "sdl_window.h"
#include "window.h"

namespace {

// Shift, Ctrl and Alt as of the last key event translated. SDL's own modifier state has
// already moved on to the end of the queue, so a mouse move queued before a key press would
// otherwise carry that key.
std::int16_t shiftState = 0;

// A held key repeats as further SDL_KEYDOWNs, delivered as further KeyDowns.
void OnKey(const SDL_KeyboardEvent& key) {
  const std::int16_t keyCode = VirtualKeyOf(key.keysym.scancode);
  shiftState = ShiftStateOf(key.keysym.mod);
  if (keyCode == 0) {
    return;
  }
  const auto kind = key.type == SDL_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
  DeliverKey(kind, keyCode, shiftState);
}

void OnMouseMotion(const SDL_MouseMotionEvent& motion) {
  DeliverPointer(InDevicePixels(motion.x), InDevicePixels(motion.y), shiftState,
                 ButtonStateOf(motion.state));
}

void OnWindowEvent(const SDL_WindowEvent& window) {
  switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      TakeClientSize();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Without the keyboard no key is down, modifiers included.
      shiftState = 0;
      ReleaseHeldKeys();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Dispatch(Event{.kind = Event::Kind::Close});
      break;
    default:
      break;
  }
}

void Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      OnMouseMotion(event.motion);
      break;
    case SDL_WINDOWEVENT:
      OnWindowEvent(event.window);
      break;
    case SDL_QUIT:
      // Also how SDL tells that the compositor has gone.
      EndIfDisplayLost();
      Dispatch(Event{.kind = Event::Kind::Close});
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OnPadAdded(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      OnPadRemoved(event.cdevice.which);
      break;
    default:
      break;
  }
}

}  // namespace

// The pad is read after the events, so a pad unplugged in this pump is not read.
void PumpEvents() {
  FollowOutputScale();
  PumpTestPad();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    Translate(event);
  }
  DeliverPad();
}
