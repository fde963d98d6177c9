#include "handlers.h"

#include "form_events.h"
#include "keys.h"
#include "platform.h"

void RunHandler(const Event& event) {
  std::int16_t keyCode = event.keyCode;
  std::int16_t shift = event.shift;
  switch (event.kind) {
    case Event::Kind::KeyDown:
      picMain_KeyDown(keyCode, shift);
      break;
    case Event::Kind::KeyUp:
      picMain_KeyUp(keyCode, shift);
      break;
    case Event::Kind::MouseMove:
      picMain_MouseMove(event.button, event.shift, event.x, event.y);
      break;
    case Event::Kind::Resize:
      Form_Resize();
      break;
    case Event::Kind::Close: {
      // Unloading cannot be cancelled: whatever the handler does, the window goes.
      std::int16_t cancel = 0;
      Form_Unload(cancel);
      End();
    }
  }
}

bool EndsProgram(const Event& event) {
  return event.kind == Event::Kind::Close ||
         (event.kind == Event::Kind::KeyDown && event.keyCode == keys::Escape);
}
