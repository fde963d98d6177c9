#include "session_recorder.h"

#include <array>
#include <ctime>

#include "handlers.h"
#include "platform.h"
#include "version.h"

namespace {

// Lines are written at least this often, and at the end of every pass that had events.
constexpr auto WriteInterval = std::chrono::seconds(1);
constexpr std::size_t PendingCapacity = 64 * 1024;

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::array<char, 32> text{};
  const std::tm* utc = std::gmtime(&now);
  const std::size_t length =
      utc != nullptr ? std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S UTC", utc) : 0;
  return std::string(text.data(), length);
}

std::int32_t WholeSize(float size) {
  return static_cast<std::int32_t>(size);
}

}  // namespace

SessionRecorder::SessionRecorder(const std::string& path) : file_("the recording", path) {
  pending_.reserve(PendingCapacity);
  startUp_.reserve(64);
  pending_ += "# Quorvel " + std::string(QuorvelVersion) + ", session recorded " + UtcNow() + "\n";
  pending_ += "# Replay: quorvel-replay FILE. Time: quorvel --timedemo FILE.\n";
  Write();
}

void SessionRecorder::OnEvent(const Event& event, std::int64_t pass) {
  if (!started_) {
    // Only the last size before start counts: it is the one start-up builds on.
    if (event.kind != Event::Kind::Resize) {
      startUp_.push_back({.event = event, .drawingWidth = picMain.ScaleWidth()});
    }
    if (EndsProgram(event)) {
      WriteStartUp();
      Write();
    }
    return;
  }
  CatchUp(pass - 1);
  AppendEvent(event, event.x);
  if (EndsProgram(event)) {
    // The pass that delivers it is where the replay ends too.
    pending_ += "frames 1\n";
    WriteEnd(pass);
  }
}

void SessionRecorder::OnSuddenEnd(std::int64_t pass) {
  if (ended_) {
    return;
  }
  if (!started_) {
    WriteStartUp();
  }
  CatchUp(pass - 1);
  WriteEnd(pass);
}

void SessionRecorder::WriteEnd(std::int64_t pass) {
  AppendLine("# the session ended in pass %lld\n", static_cast<long long>(pass));
  ended_ = true;
  Write();
}

void SessionRecorder::OnPass(std::int64_t pass) {
  if (!started_) {
    WriteStartUp();
  }
  // The last pass's events go out as it ends; a quiet spell goes out as passes run.
  const Clock::time_point now = Clock::now();
  if (pending_.empty() && now - lastWrite_ >= WriteInterval) {
    CatchUp(pass - 1);
  }
  if (!pending_.empty()) {
    Write();
    lastWrite_ = now;
  }
}

void SessionRecorder::WriteStartUp() {
  AppendLine("size %d %d\n", WholeSize(frmMain.ScaleWidth()), WholeSize(frmMain.ScaleHeight()));
  // The replay delivers these after the drawing area has taken its start size. A pointer
  // moved while it had another keeps its offset from the centre, the only thing read of it.
  const float startWidth = picMain.ScaleWidth();
  for (const StartUpEvent& early : startUp_) {
    const double shift = (static_cast<double>(startWidth) - early.drawingWidth) / 2;
    if (early.event.kind == Event::Kind::MouseMove && shift != 0) {
      AppendLine("# moved by %.9g with the centre: the drawing area had another size\n", shift);
    }
    AppendEvent(early.event, static_cast<float>(early.event.x + shift));
  }
  pending_ += "start\n";
  startUp_.clear();
  started_ = true;
}

void SessionRecorder::CatchUp(std::int64_t passes) {
  if (passes > passesWritten_) {
    AppendLine("frames %lld\n", static_cast<long long>(passes - passesWritten_));
    passesWritten_ = passes;
  }
}

void SessionRecorder::AppendEvent(const Event& event, float x) {
  switch (event.kind) {
    case Event::Kind::KeyDown:
      AppendLine("key down %d\n", event.keyCode);
      break;
    case Event::Kind::KeyUp:
      AppendLine("key up %d\n", event.keyCode);
      break;
    case Event::Kind::MouseMove:
      AppendLine("mouse %.9g %.9g\n", static_cast<double>(x), static_cast<double>(event.y));
      break;
    case Event::Kind::Resize:
      AppendLine("size %d %d\n", WholeSize(frmMain.ScaleWidth()), WholeSize(frmMain.ScaleHeight()));
      break;
    case Event::Kind::Close:
      pending_ += "close\n";
      break;
  }
}

void SessionRecorder::AppendLine(const char* format, auto... values) {
  std::array<char, 128> line{};
  const int length = std::snprintf(line.data(), line.size(), format, values...);
  if (length > 0) {
    pending_.append(line.data(), static_cast<std::size_t>(length));
  }
}

// Each Write hands whole lines to the system at once, so a session that ends in a crash leaves
// every line written whole. After a failure, reported once, the rest of the session is played
// but not written.
void SessionRecorder::Write() {
  if (!pending_.empty() && file_.Write(pending_)) {
    file_.Flush();
  }
  pending_.clear();
}
