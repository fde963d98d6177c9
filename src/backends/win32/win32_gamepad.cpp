// The XInput mapping, plain code checked on every platform.
#include "win32_gamepad.h"

namespace {

float AxisOf(std::int16_t value) {
  return static_cast<float>(value) / 32767.0F;
}

}  // namespace

PadReading ReadingOfGamepad(const win32::GamepadState& state) {
  const auto pressed = [&state](std::uint16_t bit) { return (state.buttons & bit) != 0; };
  return PadReading{.leftX = AxisOf(state.thumbLX),
                    .leftY = -AxisOf(state.thumbLY),
                    .rightX = AxisOf(state.thumbRX),
                    .up = pressed(win32::xinput::DpadUp),
                    .down = pressed(win32::xinput::DpadDown),
                    .left = pressed(win32::xinput::DpadLeft),
                    .right = pressed(win32::xinput::DpadRight),
                    .back = pressed(win32::xinput::Back)};
}
