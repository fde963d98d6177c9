// The Gamepad API's pad as the shared pad events take it. Browsers show a pad only after its
// first button press; it plays from whichever pump first finds it.
#include "web_pad.h"

#include <array>
#include <cstddef>

#include "pad_events.h"
#include "web_page.h"

namespace {

// The order in which quorvel_read_pad writes its values.
enum Value : std::size_t { LeftX, LeftY, RightX, Up, Down, Left, Right, Back, ValueCount };

bool connected = false;  // a pad was read at the last pump

}  // namespace

void DeliverWebPad() {
  std::array<float, ValueCount> values{};
  const bool found = quorvel_read_pad(values.data()) != 0;
  if (!found) {
    if (connected) {
      ReleasePad();
    }
    connected = false;
    return;
  }
  connected = true;
  DeliverPadReading(PadReading{.leftX = values[LeftX],
                               .leftY = values[LeftY],
                               .rightX = values[RightX],
                               .up = values[Up] != 0,
                               .down = values[Down] != 0,
                               .left = values[Left] != 0,
                               .right = values[Right] != 0,
                               .back = values[Back] != 0});
}
