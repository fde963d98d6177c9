// libFuzzer target: any bytes, read as a replay script and laid out as a demo, either give a
// schedule that plays in order within its own passes, or end in a ScriptError that says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "demo_schedule.h"
#include "replay_script.h"

namespace {

using Kind = ReplayCommand::Kind;

bool IsEvent(Kind kind) {
  return kind == Kind::Size || kind == Kind::KeyDown || kind == Kind::KeyUp ||
         kind == Kind::Mouse || kind == Kind::Close;
}

// Lines counted from 1, in order; sizes and key codes within what the reader promises.
bool WellRead(const std::vector<ReplayCommand>& commands) {
  int line = 0;
  for (const ReplayCommand& command : commands) {
    if (command.line <= line || command.width < 0 || command.height < 0 || command.keyCode < 0 ||
        command.keyCode > 255 || command.count < 0) {
      return false;
    }
    line = command.line;
  }
  return true;
}

// Events in the order of the passes that deliver them, each within the passes the demo runs;
// nothing is delivered by a demo that never starts.
bool WellScheduled(const DemoSchedule& schedule) {
  if (!schedule.started) {
    return schedule.events.empty() && schedule.passes == 0;
  }
  const bool inOrder = std::ranges::is_sorted(
      schedule.events, {}, [](const ScheduledEvent& event) { return event.pass; });
  return inOrder && std::ranges::all_of(schedule.events, [&](const ScheduledEvent& event) {
           return event.pass >= 0 && event.pass <= schedule.passes && IsEvent(event.command.kind);
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const std::vector<ReplayCommand> commands = ParseScript(text);
    if (!WellRead(commands) || !WellScheduled(ScheduleScript(commands))) {
      std::abort();
    }
  } catch (const ScriptError& error) {
    if (std::string(error.what()).find(": ") == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
