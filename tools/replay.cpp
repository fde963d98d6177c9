// quorvel-replay: runs the real game on the headless backend from a script, printing the
// player's state after every pass of the main loop. Deterministic: the clock is driven by
// the script. Usage: quorvel-replay [--images DIR] [SCRIPT | -]
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "bmp.h"
#include "exit_status.h"
#include "frmMain.h"
#include "headless.h"
#include "output_file.h"
#include "raster.h"
#include "replay_script.h"
#include "standard_output.h"
#include "subMain.h"
#include "subPlayers.h"
#include "trace.h"

namespace {

// Thrown once a write has failed and been reported: the tool stops at once.
struct WriteFailed {};

struct Options {
  std::string imageFolder;  // empty: the images beside the tool
  std::string script;       // empty or "-": standard input
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--images" && i + 1 < argc) {
      options.imageFolder = argv[++i];
    } else if (options.script.empty() && (argument == "-" || !argument.starts_with("-"))) {
      options.script = argument;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Writes the drawing area as it stands to a 24-bit BMP.
void SaveShot(const ReplayCommand& command) {
  const raster::ReadOnlyView view = raster::ReadView(picMain.hDC());
  bmp::Image image{view.width, view.height, {}};
  for (std::int32_t row = 0; row < view.height; ++row) {
    const std::uint32_t* start = view.pixels + row * view.pitch;
    image.pixels.insert(image.pixels.end(), start, start + view.width);
  }
  if (image.pixels.empty()) {
    throw ScriptError(command.line, "the drawing area is empty, so there is no shot to save");
  }
  const std::vector<std::uint8_t> file = bmp::Encode24(image);
  OutputFile out("the shot", command.file);
  if (!out.Write({reinterpret_cast<const char*>(file.data()), file.size()}) || !out.Close()) {
    throw WriteFailed{};
  }
}

class Replay {
 public:
  // Runs one command. headless::Ended passes through: the program has ended.
  void Run(const ReplayCommand& command) {
    using Kind = ReplayCommand::Kind;
    switch (command.kind) {
      case Kind::Size:
        if (started_) {
          headless::QueueResize(command.width, command.height);
        } else {
          headless::SetClientSize(command.width, command.height);
        }
        break;
      case Kind::Start:
        Require(!started_, command, "start comes once");
        started_ = true;
        StartUp();
        break;
      case Kind::KeyDown:
        headless::QueueKeyDown(command.keyCode);
        break;
      case Kind::KeyUp:
        headless::QueueKeyUp(command.keyCode);
        break;
      case Kind::Mouse:
        headless::QueueMouseMove(command.x, command.y);
        break;
      case Kind::Close:
        headless::QueueClose();
        break;
      case Kind::Frames:
        Require(started_, command, "frames needs start first");
        RunPasses(command.count);
        break;
      case Kind::Clock:
        headless::SetTickStep(static_cast<std::uint32_t>(command.count));
        break;
      case Kind::Shot:
        SaveShot(command);
        break;
    }
  }

 private:
  static void Require(bool condition, const ReplayCommand& command, const char* message) {
    if (!condition) {
      throw ScriptError(command.line, message);
    }
  }

  void RunPasses(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
      MainLoopPass();
      if (!PrintTraceLine(OutputFile::StandardOutput(), ++passes_, Players[0], FPS)) {
        throw WriteFailed{};
      }
    }
  }

  bool started_ = false;
  std::int64_t passes_ = 0;
};

std::vector<ReplayCommand> ReadScript(const std::string& name) {
  if (name.empty() || name == "-") {
    return ParseScript(std::cin);
  }
  return ParseScriptFile(name);
}

int RunScript(const std::vector<ReplayCommand>& commands) {
  Replay replay;
  try {
    for (const ReplayCommand& command : commands) {
      replay.Run(command);
    }
  } catch (const headless::Ended&) {
    OutputFile::StandardOutput().Write("end\n");
  }
  return CloseOutputFiles();
}

}  // namespace

int main(int argc, char** argv) {
  WriteStandardOutputAsBytes();
  ReportClosedPipes();
  NameProgramInReports("quorvel-replay");
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: quorvel-replay [--images DIR] [SCRIPT | -]\n";
    return ExitUsage;
  }
  headless::Reset();
  headless::RedirectPictures(options->imageFolder);
  try {
    return RunScript(ReadScript(options->script));
  } catch (const WriteFailed&) {
    return ExitFailure;
  } catch (const ScriptError& error) {
    // What the passes before the mistake printed goes out first.
    if (CloseOutputFiles() != 0) {
      return ExitFailure;
    }
    std::cerr << "quorvel-replay: " << error.what() << '\n';
    return ExitUsage;
  } catch (const std::exception& error) {
    CloseOutputFiles();
    std::cerr << "quorvel-replay: " << error.what() << '\n';
    return ExitFailure;
  }
}
