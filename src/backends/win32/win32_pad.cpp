// XInput polled in PumpEvents: the playing slot every pump, the empty ones about once a
// second, since asking an empty slot is slow.
#include <cstdint>
#include <optional>

#include "pad_events.h"
#include "win32_api.h"
#include "win32_gamepad.h"

namespace {

constexpr std::uint32_t ProbeIntervalMilliseconds = 1000;

struct Gamepads {
  std::optional<std::uint32_t> playing;    // the slot that plays, once one is found
  std::optional<std::uint32_t> lastProbe;  // TickCount at the last probe of the slots
};

Gamepads gamepads;

bool ProbeDue() {
  const std::uint32_t now = win32::TickCount();
  if (gamepads.lastProbe && now - *gamepads.lastProbe < ProbeIntervalMilliseconds) {
    return false;
  }
  gamepads.lastProbe = now;
  return true;
}

std::optional<win32::GamepadState> FirstConnected() {
  for (std::uint32_t slot = 0; slot < win32::GamepadSlots; ++slot) {
    if (const auto state = win32::ReadGamepad(slot)) {
      gamepads.playing = slot;
      return state;
    }
  }
  return std::nullopt;
}

}  // namespace

void DeliverGamepad() {
  std::optional<win32::GamepadState> state;
  if (gamepads.playing) {
    state = win32::ReadGamepad(*gamepads.playing);
    if (!state) {
      gamepads.playing.reset();
      ReleasePad();
    }
  } else if (ProbeDue()) {
    state = FirstConnected();
  }
  if (state) {
    DeliverPadReading(ReadingOfGamepad(*state));
  }
}
