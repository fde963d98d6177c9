#include "trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files.h"
#include "session.h"
#include "subMain.h"

namespace {

std::FILE* traceFile = nullptr;
typPlayer lastFrame{};  // the player as the last pass's frame left it

// Called once a pass's frame is composed. The pass before it ended with that frame's
// motion and the handlers run since, which store only the heading, direction and moving flag.
void TracePass(std::int64_t pass) {
  if (pass > 1) {
    typPlayer ended = lastFrame;
    ended.Heading = Players[0].Heading;
    ended.Direction = Players[0].Direction;
    ended.Moving = Players[0].Moving;
    PrintTraceLine(traceFile, pass - 1, ended, FPS);
  }
  lastFrame = Players[0];
}

}  // namespace

void PrintTraceLine(std::FILE* out, std::int64_t pass, const typPlayer& p, std::int16_t fps) {
  std::fprintf(out, "frame %lld %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %d %d %d\n",
               static_cast<long long>(pass), p.X, p.Y, p.SpeedX, p.SpeedY, p.TargetX, p.TargetY,
               p.AimX, p.AimY, p.Heading, p.Direction, p.Moving, p.TextureX, p.TextureY, fps);
}

void TraceSessionToFile(const std::string& path) {
  static FileHandle file;
  file = OpenFile(path, "wb");
  if (!file) {
    throw std::runtime_error("cannot write the trace \"" + path + "\": " + std::strerror(errno));
  }
  TraceSession(file.get());
}

void TraceSession(std::FILE* out) {
  traceFile = out;
  session::ObservePasses(TracePass);
}
