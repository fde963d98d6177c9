#include "trace.h"

#include <optional>

#include "session.h"
#include "subMain.h"

namespace {

std::optional<OutputFile> traceFile;
typPlayer lastFrame{};  // the player as the last pass's frame left it

// Called once a pass's frame is composed. The pass before it ended with that frame's
// motion and the handlers run since, which store only the heading, direction and moving flag.
void TracePass(std::int64_t pass) {
  if (pass > 1) {
    typPlayer ended = lastFrame;
    ended.Heading = Players[0].Heading;
    ended.Direction = Players[0].Direction;
    ended.Moving = Players[0].Moving;
    PrintTraceLine(*traceFile, pass - 1, ended, FPS);
  }
  lastFrame = Players[0];
}

}  // namespace

bool PrintTraceLine(OutputFile& out, std::int64_t pass, const typPlayer& p, std::int16_t fps) {
  return out.Print("frame %lld %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %d %d %d\n",
                   static_cast<long long>(pass), p.X, p.Y, p.SpeedX, p.SpeedY, p.TargetX, p.TargetY,
                   p.AimX, p.AimY, p.Heading, p.Direction, p.Moving, p.TextureX, p.TextureY, fps);
}

void TraceSessionToFile(const std::string& path) {
  traceFile.reset();
  traceFile.emplace("the trace", path);
  lastFrame = {};
  session::ObservePasses(TracePass);
}
