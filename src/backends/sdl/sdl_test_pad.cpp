// The test-only virtual controller of sdl_test_pad.h.
#include "sdl_test_pad.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>

#include "sdl_handles.h"

namespace {

// A FIFO's read end, which never blocks, closed when it goes.
class FifoReader {
 public:
  explicit FifoReader(const char* path) : fd_(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  // Appends everything written so far to `text`.
  void ReadInto(std::string& text) const {
    std::array<char, 256> buffer{};
    ssize_t count = 0;
    while (fd_ >= 0 && (count = read(fd_, buffer.data(), buffer.size())) > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

 private:
  int fd_;
};

struct TestPad {
  std::optional<FifoReader> fifo;  // where the lines come from, when a test asks
  std::string pending;             // what was read of a line not yet ended
  JoystickHandle joystick;         // the virtual controller, while plugged in
};

TestPad testPad;

void Plug() {
  if (testPad.joystick) {
    return;
  }
  SDL_VirtualJoystickDesc description{};
  description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  description.naxes = SDL_CONTROLLER_AXIS_MAX;
  description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&description);
  if (index >= 0) {
    testPad.joystick.reset(SDL_JoystickOpen(index));
  }
}

void Unplug() {
  if (!testPad.joystick) {
    return;
  }
  const SDL_JoystickID instance = SDL_JoystickInstanceID(testPad.joystick.get());
  testPad.joystick.reset();
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == instance) {
      SDL_JoystickDetachVirtual(index);
      return;
    }
  }
}

void CarryOut(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  int number = 0;
  int value = 0;
  words >> command >> number >> value;
  if (command == "plug") {
    Plug();
  } else if (command == "unplug") {
    Unplug();
  } else if (command == "axis" && testPad.joystick) {
    SDL_JoystickSetVirtualAxis(testPad.joystick.get(), number, static_cast<Sint16>(value));
  } else if (command == "button" && testPad.joystick) {
    SDL_JoystickSetVirtualButton(testPad.joystick.get(), number, static_cast<Uint8>(value));
  }
}

}  // namespace

void StartTestPad() {
  const char* path = SDL_getenv("QUORVEL_TEST_PAD");
  if (path != nullptr) {
    testPad.fifo.emplace(path);
  }
}

void PumpTestPad() {
  if (!testPad.fifo) {
    return;
  }
  testPad.fifo->ReadInto(testPad.pending);
  for (auto end = testPad.pending.find('\n'); end != std::string::npos;
       end = testPad.pending.find('\n')) {
    CarryOut(testPad.pending.substr(0, end));
    testPad.pending.erase(0, end + 1);
  }
}

void StopTestPad() {
  Unplug();
  testPad.fifo.reset();
}
