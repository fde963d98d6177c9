// SDL's game controllers with the mappings SDL ships: the first one connected plays, the
// next takes over when it goes.
#include "sdl_pad.h"

#include "pad_events.h"
#include "sdl_handles.h"
#include "sdl_test_pad.h"

namespace {

GameControllerHandle playing;

float AxisOf(SDL_GameControllerAxis axis) {
  return static_cast<float>(SDL_GameControllerGetAxis(playing.get(), axis)) / SDL_JOYSTICK_AXIS_MAX;
}

bool Pressed(SDL_GameControllerButton button) {
  return SDL_GameControllerGetButton(playing.get(), button) != 0;
}

PadReading Reading() {
  return PadReading{.leftX = AxisOf(SDL_CONTROLLER_AXIS_LEFTX),
                    .leftY = AxisOf(SDL_CONTROLLER_AXIS_LEFTY),
                    .rightX = AxisOf(SDL_CONTROLLER_AXIS_RIGHTX),
                    .up = Pressed(SDL_CONTROLLER_BUTTON_DPAD_UP),
                    .down = Pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                    .left = Pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                    .right = Pressed(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                    .back = Pressed(SDL_CONTROLLER_BUTTON_BACK)};
}

void TakeFirstConnected() {
  for (int index = 0; index < SDL_NumJoysticks() && !playing; ++index) {
    OnPadAdded(index);
  }
}

}  // namespace

void StartPads() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    StartTestPad();
  }
}

void OnPadAdded(Sint32 deviceIndex) {
  if (!playing && SDL_IsGameController(deviceIndex) == SDL_TRUE) {
    playing.reset(SDL_GameControllerOpen(deviceIndex));
  }
}

void OnPadRemoved(SDL_JoystickID instance) {
  if (!playing ||
      SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(playing.get())) != instance) {
    return;
  }
  ReleasePad();
  playing.reset();
  TakeFirstConnected();
}

void DeliverPad() {
  if (playing) {
    DeliverPadReading(Reading());
  }
}

void StopPads() {
  playing.reset();
  StopTestPad();
}
