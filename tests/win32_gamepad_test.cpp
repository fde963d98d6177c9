// The Win32 backend reads an XInput pad's XINPUT_GAMEPAD into the shared mapping's terms: the
// sticks from -1 to 1 with up negative, the d-pad and Back from their button bits.
#include <gtest/gtest.h>

#include "win32_gamepad.h"

namespace {

struct Case {
  const char* what;
  win32::GamepadState state;
  std::int16_t expectedKey;  // the movement key it holds, from rest
  float rightX;
  bool back;
};

TEST(Win32Gamepad, XInputStatesGiveTheReadingsOfTheSharedMapping) {
  using namespace win32::xinput;
  const Case cases[] = {
      {"at rest", {}, 0, 0, false},
      {"left stick up, positive in XInput", {.thumbLY = 32767}, pad::Forward, 0, false},
      {"left stick down, to XInput's very end", {.thumbLY = -32768}, pad::Backward, 0, false},
      {"left stick left", {.thumbLX = -20000}, pad::Leftward, 0, false},
      {"left stick right, inside the dead zone", {.thumbLX = 16000}, 0, 0, false},
      {"d-pad up", {.buttons = DpadUp}, pad::Forward, 0, false},
      {"d-pad down", {.buttons = DpadDown}, pad::Backward, 0, false},
      {"d-pad left", {.buttons = DpadLeft}, pad::Leftward, 0, false},
      {"d-pad right over the stick",
       {.buttons = DpadRight, .thumbLY = 32767},
       pad::Rightward,
       0,
       false},
      {"right stick full right", {.thumbRX = 32767}, 0, 1, false},
      {"right stick halfway left", {.thumbRX = -16384}, 0, -16384.0F / 32767, false},
      {"Back", {.buttons = Back}, 0, 0, true},
      {"Start and the shoulders do nothing", {.buttons = 0x0010 | 0x0100 | 0x0200}, 0, 0, false},
  };
  for (const Case& c : cases) {
    const PadReading reading = ReadingOfGamepad(c.state);
    EXPECT_EQ(pad::DirectionKey(reading, 0), c.expectedKey) << c.what;
    EXPECT_FLOAT_EQ(reading.rightX, c.rightX) << c.what;
    EXPECT_EQ(reading.back, c.back) << c.what;
  }
}

}  // namespace
