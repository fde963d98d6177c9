#include "demo_player.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "backend_name.h"
#include "clock_step.h"
#include "frame_plot.h"
#include "version.h"
#include "window.h"

namespace {

// The event of a scheduled command; a schedule holds no other kinds (ScheduleScript).
Event EventOf(const ReplayCommand& command) {
  using Kind = ReplayCommand::Kind;
  switch (command.kind) {
    case Kind::KeyDown:
      return {.kind = Event::Kind::KeyDown, .keyCode = command.keyCode};
    case Kind::KeyUp:
      return {.kind = Event::Kind::KeyUp, .keyCode = command.keyCode};
    case Kind::Mouse:
      return {.kind = Event::Kind::MouseMove, .x = command.x, .y = command.y};
    case Kind::Size:
      return {.kind = Event::Kind::Resize};
    case Kind::Close:
      return {.kind = Event::Kind::Close};
    case Kind::Start:
    case Kind::Frames:
    case Kind::Clock:
    case Kind::Shot:
      break;
  }
  throw std::logic_error("a demo schedule holds a command that is no event");
}

double Milliseconds(std::int64_t microseconds) {
  return static_cast<double>(microseconds) / 1000;
}

}  // namespace

DemoPlayer::DemoPlayer(DemoSchedule schedule, std::string name, const DemoFiles& files)
    : schedule_(std::move(schedule)),
      name_(std::move(name)),
      width_(schedule_.startWidth),
      height_(schedule_.startHeight) {
  if (!files.csv.empty()) {
    csv_.emplace("the pass times", files.csv);
    csv_->Write("pass,milliseconds\n");
  }
  // Opened now, so that a file that cannot be written is refused before the run.
  if (!files.plot.empty()) {
    plot_.emplace("the plot", files.plot);
    columns_.emplace();
  }
}

std::optional<Event> DemoPlayer::NextEvent(std::int64_t pass) {
  while (nextEvent_ < schedule_.events.size() && schedule_.events[nextEvent_].pass == pass) {
    const ReplayCommand& command = schedule_.events[nextEvent_++].command;
    if (command.kind != ReplayCommand::Kind::Size) {
      return EventOf(command);
    }
    // As a window does, a size that is no change raises no Resize.
    if (command.width != width_ || command.height != height_) {
      width_ = command.width;
      height_ = command.height;
      return EventOf(command);
    }
  }
  return std::nullopt;
}

bool DemoPlayer::OnPass(std::int64_t pass) {
  const Clock::time_point now = Clock::now();
  // A pass is timed from its frame to the next pass's, so that it takes in its event pump.
  if (pass > 1) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(now - lastPass_);
    times_.Add(took.count());
    if (columns_) {
      columns_->Add(took.count());
    }
    if (csv_) {
      csv_->Print("%lld,%.3f\n", static_cast<long long>(pass - 1), Milliseconds(took.count()));
    }
  }
  lastPass_ = now;
  return pass > schedule_.passes;
}

void DemoPlayer::Finish(const std::string& ending) {
  if (finished_) {
    return;
  }
  finished_ = true;
  csv_.reset();
  const double seconds = Milliseconds(times_.TotalMicroseconds()) / 1000;
  const std::string why = ending.empty() ? "" : "; " + ending;
  const double rate = seconds > 0 ? static_cast<double>(times_.Count()) / seconds : 0;
  // Times from a coarse clock are multiples of its step; the summary says so, not to be read
  // as finer than they are.
  const std::int64_t clockStep = CoarseClockStepMicroseconds();
  char steps[64] = "";
  if (clockStep > 0) {
    std::snprintf(steps, sizeof steps, ", timed in steps of %.3f ms", Milliseconds(clockStep));
  }
  std::printf(
      "timedemo %s: %lld passes in %.3f s, %.1f frames per second; frame times: median %.3f ms, "
      "99th percentile %.3f ms, worst %.3f ms%s%s, scale %d\n",
      name_.c_str(), static_cast<long long>(times_.Count()), seconds, rate,
      Milliseconds(times_.QuantileMicroseconds(0.5)),
      Milliseconds(times_.QuantileMicroseconds(0.99)), Milliseconds(times_.WorstMicroseconds()),
      steps, why.c_str(), static_cast<int>(ShownScale()));
  OutputFile::StandardOutput().Flush();
  if (plot_) {
    plot_->Write(FramePlotSvg(*columns_, times_, PlotTitle(), clockStep));
    plot_.reset();
  }
}

std::string DemoPlayer::PlotTitle() const {
  // The script's file name without its folders, which say where a run was made, not what.
  const std::string file = name_.substr(name_.find_last_of("/\\") + 1);
  return file + ", " + std::string(BackendName()) + ", " + std::to_string(schedule_.startWidth) +
         " x " + std::to_string(schedule_.startHeight) + ", scale " + std::to_string(ShownScale()) +
         ", Quorvel " + std::string(QuorvelVersion);
}
