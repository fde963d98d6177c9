// Plays a replay script in a real window as fast as it runs: the script's sizes and events,
// each delivered in the pass whose event pump it reaches in quorvel-replay, the time of every
// pass measured, and one summary printed at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "demo_schedule.h"
#include "event.h"
#include "frame_columns.h"
#include "frame_times.h"
#include "output_file.h"

// The files a timed demo writes besides its summary; an empty path asks for none.
struct DemoFiles {
  std::string csv;   // one line of time per pass
  std::string plot;  // the SVG plot of the pass times, written at the end
};

class DemoPlayer {
 public:
  // Throws std::runtime_error naming a file that cannot be written.
  DemoPlayer(DemoSchedule schedule, std::string name, const DemoFiles& files);

  // The drawing area's size as the script gives it, whatever the screen.
  std::int32_t ClientWidth() const { return width_; }
  std::int32_t ClientHeight() const { return height_; }

  // The script's next event for pass `pass`'s event pump, if any is left. A resize takes
  // its size here, before its handler runs; a size that is no change is passed over.
  std::optional<Event> NextEvent(std::int64_t pass);

  // Pass `pass` has composed its frame. Returns true when the script's passes are all done:
  // the frame just composed is one more than the script runs, and is not to be shown.
  bool OnPass(std::int64_t pass);

  // Prints the summary of the passes completed, once, and writes the plot; `ending` says why
  // the run ends early, empty when the script ran to its end.
  void Finish(const std::string& ending);

 private:
  using Clock = std::chrono::steady_clock;

  // The demo's file name, the backend, the drawing area's size at the start, the scale and the
  // version.
  std::string PlotTitle() const;

  DemoSchedule schedule_;
  std::string name_;
  std::optional<OutputFile> csv_;
  std::optional<OutputFile> plot_;
  std::optional<FrameColumns> columns_;  // with a plot only
  std::size_t nextEvent_ = 0;
  std::int32_t width_;
  std::int32_t height_;
  FrameTimes times_;
  Clock::time_point lastPass_{};
  bool finished_ = false;
};
