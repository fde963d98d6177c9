// Writes a session as a replay script while it is played: the drawing area's size, start,
// every event in the pass whose event pump it reached, and the passes in between as frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "event.h"
#include "output_file.h"

class SessionRecorder {
 public:
  // Opens the file and writes the header; throws std::runtime_error naming the file.
  explicit SessionRecorder(const std::string& path);

  // An event about to reach its handler in pass `pass` (0 during start-up), the window and
  // the drawing area as the handler will find them.
  void OnEvent(const Event& event, std::int64_t pass);

  // Pass `pass` has composed its frame: every pass before it is complete.
  void OnPass(std::int64_t pass);

  // The process ends in pass `pass` without a close (the display went, a signal): the passes
  // before it are written, and the end line. The replay runs those passes and stops.
  void OnSuddenEnd(std::int64_t pass);

 private:
  struct StartUpEvent {
    Event event;
    float drawingWidth = 0;  // the drawing area's width as the event reached its handler
  };
  using Clock = std::chrono::steady_clock;

  void WriteStartUp();
  void CatchUp(std::int64_t passes);
  void WriteEnd(std::int64_t pass);
  void AppendEvent(const Event& event, float x);
  void AppendLine(const char* format, auto... values);
  void Write();

  OutputFile file_;
  std::string pending_;                // whole lines not yet written
  std::vector<StartUpEvent> startUp_;  // events before start, written once start-up is over
  bool started_ = false;               // start is written
  bool ended_ = false;                 // the end line is written
  std::int64_t passesWritten_ = 0;     // passes that frames lines cover
  Clock::time_point lastWrite_ = Clock::now();
};
