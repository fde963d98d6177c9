// Recording and demo playback on the headless backend, checked against quorvel-replay: a
// recorded session replays to the trace it was recorded with, and a timed demo runs the
// script's passes to the same trace, with the person's own input left out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo_schedule.h"
#include "dispatch.h"
#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "output_file.h"
#include "platform.h"
#include "session.h"
#include "trace.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of quorvel-replay's output for a script file.
std::vector<std::string> ReplayLines(const fs::path& script) {
  const std::string command = std::string(QUORVEL_REPLAY) + " " + script.string();
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  std::array<char, 512> line{};
  while (pipe != nullptr && std::fgets(line.data(), line.size(), pipe) != nullptr) {
    lines.emplace_back(line.data());
  }
  EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << command;
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line + "\n");
  }
  return lines;
}

// A trace line without its last field, the frame rate, which measures the machine.
std::string WithoutFps(const std::string& line) {
  return line.substr(0, line.find_last_of(' '));
}

class SessionTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    folder_ =
        fs::temp_directory_path() /
        ("quorvel_session_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The session ends as it does when the process ends, closing what it writes, so that its
    // files can go.
    EXPECT_EQ(CloseOutputFiles(), 0);
    ResetSession();
    GameTest::TearDown();
    fs::remove_all(folder_);
  }

  static void TraceTo(const fs::path& path) { TraceSessionToFile(path.string()); }

  static std::string CloseTrace(const fs::path& path) {
    EXPECT_EQ(CloseOutputFiles(), 0);
    return ReadFile(path);
  }

  fs::path folder_;
};

TEST_F(SessionTest, ARecordedSessionReplaysToItsOwnTrace) {
  const fs::path script = folder_ / "session.txt";
  const fs::path trace = folder_ / "session.trace";
  session::Record(script.string());
  TraceTo(trace);
  headless::SetTickStep(3);  // the frame rate moves, and is left out of the comparison

  // Before start, a pointer move while the drawing area still had its first size.
  headless::SetClientSize(1280, 1024);
  headless::QueueMouseMove(100, 5);
  headless::QueueResize(800, 600);
  headless::QueueKeyDown(69);
  StartUp();
  const std::map<int, std::function<void()>> input = {
      {5, [] { headless::QueueMouseMove(500, 300); }},
      {20, [] { headless::QueueResize(1000, 700); }},
      {30, [] { headless::QueueKeyUp(69); }},
      {31, [] { headless::QueueKeyDown(83); }},
      {40,
       [] {
         headless::QueueMouseMove(900, 1);
         headless::QueueResize(1900, 1000);
         headless::QueueMouseMove(900, 2);
       }},
      {55, [] { headless::QueueKeyDown(38); }},
      {61, [] { headless::QueueKeyDown(27); }},
  };
  int pass = 1;
  EXPECT_THROW(
      for (;; ++pass) {
        if (input.contains(pass)) {
          input.at(pass)();
        }
        MainLoopPass();
      },
      headless::Ended);
  EXPECT_EQ(pass, 61);

  const std::string recorded = ReadFile(script);
  EXPECT_EQ(recorded.rfind("# Quorvel " + std::string(QuorvelVersion), 0), 0u) << recorded;
  EXPECT_NE(recorded.find("size 800 600\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("mouse -140 5\n"), std::string::npos) << "keeps the heading";
  EXPECT_NE(recorded.find("start\nframes 4\nmouse 500 300\nframes 15\nsize 1000 700\n"),
            std::string::npos)
      << "each event in the pass whose pump it reached";

  const std::vector<std::string> traced = Lines(CloseTrace(trace));
  std::vector<std::string> replayed = ReplayLines(script);
  ASSERT_EQ(traced.size(), 60u);
  ASSERT_EQ(replayed.size(), 61u);
  EXPECT_EQ(replayed.back(), "end\n");
  for (std::size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(WithoutFps(traced[i]), WithoutFps(replayed[i])) << "pass " << i + 1;
  }
}

// The display gone or a signal in pass 26: the process ends there without a close.
TEST_F(SessionTest, ASessionEndedAtOnceReplaysToItsLastCompletePass) {
  const fs::path script = folder_ / "session.txt";
  const fs::path trace = folder_ / "session.trace";
  session::Record(script.string());
  TraceTo(trace);
  headless::SetClientSize(1000, 700);
  StartUp();
  for (int pass = 1; pass <= 25; ++pass) {
    if (pass == 10) {
      headless::QueueKeyDown(69);
    }
    MainLoopPass();
  }
  // Pass 26 has shown its frame and taken a pointer move when the end comes, twice over.
  RunPassHook();
  headless::QueueMouseMove(300, 200);
  DoEvents();
  RunEndHook();
  RunEndHook();

  const std::string recorded = ReadFile(script);
  const std::string end = "frames 16\nmouse 300 200\n# the session ended in pass 26\n";
  ASSERT_GE(recorded.size(), end.size());
  EXPECT_EQ(recorded.substr(recorded.size() - end.size()), end) << recorded;
  const std::vector<std::string> traced = Lines(CloseTrace(trace));
  const std::vector<std::string> replayed = ReplayLines(script);
  ASSERT_EQ(traced.size(), 25u);
  ASSERT_EQ(replayed.size(), 25u);
  for (std::size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(WithoutFps(traced[i]), WithoutFps(replayed[i])) << "pass " << i + 1;
  }
}

TEST_F(SessionTest, ATimedDemoRunsTheScriptsPassesToTheSameTrace) {
  const fs::path script = folder_ / "demo.txt";
  const fs::path trace = folder_ / "demo.trace";
  const fs::path csv = folder_ / "demo.csv";
  const fs::path plot = folder_ / "demo.svg";
  std::ofstream(script) << "size 900 700\nmouse 600 10\nstart\nkey down 69\nframes 20\n"
                           "size 1200 800\nmouse 100 0\nframes 15\nkey up 69\nclock 5\n"
                           "frames 10\nkey down 70\n";
  session::PlayDemo(ScheduleScript(ParseScriptFile(script.string())), "demo.txt",
                    {.csv = csv.string(), .plot = plot.string()});
  TraceTo(trace);
  // The person at the screen: none of it reaches the game.
  headless::QueueKeyDown(68);
  headless::QueueMouseMove(5, 5);

  ::testing::internal::CaptureStdout();
  EXPECT_THROW(Form_Load(), headless::Ended);
  const std::string summary = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(summary.rfind("timedemo demo.txt: 45 passes in ", 0), 0u) << summary;
  EXPECT_NE(summary.find("median"), std::string::npos) << summary;
  EXPECT_NE(summary.find(", scale 1\n"), std::string::npos) << summary;
  EXPECT_EQ(Lines(CloseTrace(trace)), ReplayLines(script));
  const std::vector<std::string> times = Lines(ReadFile(csv));
  ASSERT_EQ(times.size(), 46u);
  EXPECT_EQ(times[0], "pass,milliseconds\n");
  EXPECT_EQ(times[45].rfind("45,", 0), 0u);
  const std::string plotted = ReadFile(plot);
  EXPECT_NE(plotted.find("<title>Frame times: demo.txt, headless, 900 x 700, scale 1, Quorvel "),
            std::string::npos)
      << plotted;
  EXPECT_NE(plotted.find(">45 passes in "), std::string::npos) << plotted;
}

TEST_F(SessionTest, EscapeEndsAHugeDemo) {
  session::PlayDemo(ScheduleScript({{.kind = ReplayCommand::Kind::Start},
                                    {.kind = ReplayCommand::Kind::Frames, .count = 1LL << 40}}),
                    "huge", {});
  // The person presses Escape in pass 50.
  session::ObservePasses([](std::int64_t pass) {
    if (pass == 50) {
      headless::QueueKeyDown(27);
    }
  });

  ::testing::internal::CaptureStdout();
  EXPECT_THROW(Form_Load(), headless::Ended);
  const std::string summary = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(summary.rfind("timedemo huge: 49 passes in ", 0), 0u) << summary;
  EXPECT_NE(summary.find("interrupted in pass 50"), std::string::npos) << summary;
}

}  // namespace
