// The whole screen of a KWin session in device pixels, as a binary PPM on standard output,
// through org.kde.KWin.ScreenShot2.CaptureActiveScreen with native-resolution (allowed when
// KWin runs with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1). Run it as the session's user.
//
// KWin answers the call with the image's size and format and writes its pixels into a pipe
// of ours; a thread drains the pipe meanwhile, so that KWin never blocks on a full pipe.
//
// Usage: kwin_screenshot  (DBUS_SESSION_BUS_ADDRESS names KWin's bus)
#include <dbus/dbus.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ReplyMilliseconds = 20000;

// QImage's formats that KWin sends: 32-bit words 0xAARRGGBB, or bytes R, G, B, A.
constexpr std::uint32_t FormatRgb32 = 4;
constexpr std::uint32_t FormatArgb32Premultiplied = 6;
constexpr std::uint32_t FormatRgbx8888 = 16;
constexpr std::uint32_t FormatRgba8888Premultiplied = 18;

struct Connection {
  DBusConnection* bus;
  ~Connection() {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
};

struct Message {
  DBusMessage* message;
  ~Message() {
    if (message != nullptr) {
      dbus_message_unref(message);
    }
  }
};

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "kwin_screenshot: " << why << '\n';
  std::exit(1);
}

// The call's options: native-resolution true.
void AppendOptions(DBusMessage* call) {
  DBusMessageIter arguments;
  DBusMessageIter options;
  DBusMessageIter entry;
  DBusMessageIter value;
  const char* key = "native-resolution";
  const dbus_bool_t yes = TRUE;
  dbus_message_iter_init_append(call, &arguments);
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
  dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &value);
  dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes);
  dbus_message_iter_close_container(&entry, &value);
  dbus_message_iter_close_container(&options, &entry);
  dbus_message_iter_close_container(&arguments, &options);
}

// The reply's whole-number results (width, height, stride, format).
std::map<std::string, std::uint32_t> NumbersOf(DBusMessage* reply) {
  std::map<std::string, std::uint32_t> numbers;
  DBusMessageIter results;
  DBusMessageIter entries;
  if (!dbus_message_iter_init(reply, &results) ||
      dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY) {
    Fail("KWin's answer holds no results");
  }
  for (dbus_message_iter_recurse(&results, &entries);
       dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter entry;
    DBusMessageIter value;
    const char* key = nullptr;
    dbus_message_iter_recurse(&entries, &entry);
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &value);
    if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_UINT32) {
      dbus_uint32_t number = 0;
      dbus_message_iter_get_basic(&value, &number);
      numbers[key] = number;
    }
  }
  return numbers;
}

void WritePpm(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
              std::uint32_t stride, std::uint32_t format) {
  const bool words = format >= FormatRgb32 && format <= FormatArgb32Premultiplied;
  const bool bytes = format >= FormatRgbx8888 && format <= FormatRgba8888Premultiplied;
  if (!words && !bytes) {
    Fail("KWin sent the image in QImage format " + std::to_string(format) +
         ", which this does not read");
  }
  if (pixels.size() < static_cast<std::size_t>(stride) * height) {
    Fail("KWin sent " + std::to_string(pixels.size()) + " bytes for " + std::to_string(height) +
         " rows of " + std::to_string(stride));
  }
  std::printf("P6\n%u %u\n255\n", width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < width; ++x, from += 4) {
      // A little-endian 0xAARRGGBB word is the bytes B, G, R, A.
      const std::array<std::uint8_t, 3> rgb =
          words ? std::array{from[2], from[1], from[0]} : std::array{from[0], from[1], from[2]};
      std::copy(rgb.begin(), rgb.end(), row.begin() + static_cast<std::ptrdiff_t>(x) * 3);
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  std::fflush(stdout);
}

// Sends the call and waits for its answer; the call, and its copy of writeEnd, go before this
// returns.
DBusMessage* Capture(DBusConnection* bus, int writeEnd, DBusError& error) {
  const Message call{dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                  "org.kde.KWin.ScreenShot2",
                                                  "CaptureActiveScreen")};
  AppendOptions(call.message);
  dbus_message_append_args(call.message, DBUS_TYPE_UNIX_FD, &writeEnd, DBUS_TYPE_INVALID);
  return dbus_connection_send_with_reply_and_block(bus, call.message, ReplyMilliseconds, &error);
}

}  // namespace

int main() {
  DBusError error;
  dbus_error_init(&error);
  const Connection connection{dbus_bus_get_private(DBUS_BUS_SESSION, &error)};
  if (connection.bus == nullptr) {
    Fail(std::string("cannot reach the session bus: ") + error.message);
  }
  dbus_connection_set_exit_on_disconnect(connection.bus, FALSE);
  std::array<int, 2> pipe_ends{};
  if (pipe(pipe_ends.data()) != 0) {
    Fail("cannot make a pipe");
  }
  std::vector<std::uint8_t> pixels;
  std::thread drain([&pixels, readEnd = pipe_ends[0]] {
    std::array<std::uint8_t, 1 << 16> chunk{};
    for (ssize_t got; (got = read(readEnd, chunk.data(), chunk.size())) > 0;) {
      pixels.insert(pixels.end(), chunk.begin(), chunk.begin() + got);
    }
    close(readEnd);
  });
  const Message reply{Capture(connection.bus, pipe_ends[1], error)};
  // KWin holds its own copy of the write end, the call's went with the call: the drain ends
  // when KWin closes its copy.
  close(pipe_ends[1]);
  if (reply.message == nullptr) {
    drain.join();
    Fail(std::string("CaptureActiveScreen failed: ") + error.message);
  }
  auto numbers = NumbersOf(reply.message);
  drain.join();
  WritePpm(pixels, numbers["width"], numbers["height"], numbers["stride"], numbers["format"]);
  return 0;
}
