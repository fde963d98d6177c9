#include "demo_schedule.h"

#include <limits>

namespace {

using Kind = ReplayCommand::Kind;

// Passes counted so far, held at the type's ceiling: no window runs that long.
std::int64_t AddPasses(std::int64_t total, std::int64_t count) {
  constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();
  return count > Most - total ? Most : total + count;
}

}  // namespace

DemoSchedule ScheduleScript(const std::vector<ReplayCommand>& commands) {
  DemoSchedule schedule;
  std::vector<ScheduledEvent> pending;  // queued, waiting for the pump that delivers them
  for (const ReplayCommand& command : commands) {
    switch (command.kind) {
      case Kind::Size:
        if (!schedule.started) {
          schedule.startWidth = command.width;
          schedule.startHeight = command.height;
          break;
        }
        [[fallthrough]];
      case Kind::KeyDown:
      case Kind::KeyUp:
      case Kind::Mouse:
      case Kind::Close:
        pending.push_back({.pass = 0, .command = command});
        break;
      case Kind::Start:
        if (schedule.started) {
          throw ScriptError(command.line, "start comes once");
        }
        schedule.started = true;
        schedule.events = std::move(pending);
        pending.clear();
        break;
      case Kind::Frames:
        if (!schedule.started) {
          throw ScriptError(command.line, "frames needs start first");
        }
        if (command.count == 0) {
          break;
        }
        for (ScheduledEvent& event : pending) {
          event.pass = AddPasses(schedule.passes, 1);
          schedule.events.push_back(event);
        }
        pending.clear();
        schedule.passes = AddPasses(schedule.passes, command.count);
        break;
      case Kind::Clock:
      case Kind::Shot:
        break;
    }
  }
  return schedule;
}
