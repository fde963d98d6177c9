// Replay scripts as quorvel-replay and quorvel --timedemo read them: the commands, what a
// malformed or hostile file is refused with, how a script is laid out pass by pass, and the
// pass-time figures of a timed run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo_schedule.h"
#include "frame_times.h"
#include "replay_script.h"

namespace {

using Kind = ReplayCommand::Kind;

std::vector<ReplayCommand> Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseScript(in);
}

// The message of the ScriptError that the text is refused with, or "" when it is accepted.
std::string Refusal(const std::string& text) {
  try {
    Parse(text);
  } catch (const ScriptError& error) {
    return error.what();
  }
  return "";
}

TEST(ScriptTest, ReadsEveryCommand) {
  const auto commands = Parse(
      "# a comment\n"
      "size 1920 1080  # the drawing area\n"
      "start\n"
      "\tkey down 69\r\n"
      "key up 38\n"
      "mouse 12.5 -3\n"
      "close\n"
      "frames 1099511627776\n"
      "clock 17\n"
      "shot out.bmp\n");
  ASSERT_EQ(commands.size(), 9u);
  EXPECT_EQ(commands[0].kind, Kind::Size);
  EXPECT_EQ(commands[0].width, 1920);
  EXPECT_EQ(commands[0].height, 1080);
  EXPECT_EQ(commands[0].line, 2);
  EXPECT_EQ(commands[2].kind, Kind::KeyDown);
  EXPECT_EQ(commands[2].keyCode, 69);
  EXPECT_EQ(commands[3].kind, Kind::KeyUp);
  EXPECT_EQ(commands[4].x, 12.5f);
  EXPECT_EQ(commands[4].y, -3.0f);
  EXPECT_EQ(commands[5].kind, Kind::Close);
  EXPECT_EQ(commands[6].count, std::int64_t{1} << 40);
  EXPECT_EQ(commands[7].count, 17);
  EXPECT_EQ(commands[8].file, "out.bmp");
}

struct RefusalCase {
  std::string script;
  std::string message;  // the start of what it is refused with
};

class ScriptRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScriptRefusalTest, NamesTheLineAndTheReason) {
  const std::string refusal = Refusal(GetParam().script);
  EXPECT_EQ(refusal.substr(0, GetParam().message.size()), GetParam().message) << refusal;
}

INSTANTIATE_TEST_SUITE_P(
    HostileFiles, ScriptRefusalTest,
    ::testing::Values(
        RefusalCase{"start\nkey down\n", "line 2: expected \"key down CODE or key up CODE\""},
        RefusalCase{"start\nframes\n", "line 2: expected \"frames COUNT\""},
        RefusalCase{"size 1920\n", "line 1: expected \"size WIDTH HEIGHT\""},
        RefusalCase{"size 100000 100000\n", "line 1: a width must be a whole number from 0"},
        RefusalCase{"size 800 -1\n", "line 1: a height must be a whole number from 0"},
        RefusalCase{"start\nframes 1099511627777\n", "line 2: a frame count must be"},
        RefusalCase{"start\nframes 99999999999999999999999\n", "line 2: a frame count must be"},
        RefusalCase{"start\nframes 1e3\n", "line 2: a frame count must be"},
        RefusalCase{"key down 256\n", "line 1: a key code must be a whole number from 0 to 255"},
        RefusalCase{"mouse nan 0\n", "line 1: a mouse coordinate must be a number"},
        RefusalCase{"mouse 1e300 0\n", "line 1: a mouse coordinate must be a number"},
        RefusalCase{"jump 3\n", "line 1: unknown command \"jump\""},
        RefusalCase{"start now\n", "line 1: expected \"start\""},
        RefusalCase{"start\n\x7f"
                    "ELF\x02\x01\x01\n",
                    "line 2: not a line of text"},
        RefusalCase{std::string("start\nframes 1\0\n", 16), "line 2: not a line of text"},
        RefusalCase{"\xff\xfe\x00s\x00t\x00", "line 1: not a line of text"}));

TEST(ScriptTest, AcceptsWhatMakesASoundRun) {
  EXPECT_EQ(Refusal("size 0 0\nstart\nframes 3\n"), "");
  EXPECT_EQ(Refusal("size 32767 32767\n"), "");
  EXPECT_EQ(Refusal("# caf\xc3\xa9, any bytes in a comment\xff\n"), "");
  EXPECT_EQ(Refusal(""), "");
}

TEST(ScheduleTest, PutsEachEventInThePassWhosePumpDeliversIt) {
  const DemoSchedule schedule = ScheduleScript(
      Parse("size 640 480\nmouse 1 1\nsize 800 600\nstart\nframes 0\nkey down 69\nframes 3\n"
            "size 1024 768\nkey up 69\nclock 5\nshot x.bmp\nframes 2\nclose\n"));
  EXPECT_TRUE(schedule.started);
  EXPECT_EQ(schedule.startWidth, 800);
  EXPECT_EQ(schedule.startHeight, 600);
  EXPECT_EQ(schedule.passes, 5);
  // The close after the last frames reaches no pump: quorvel-replay never delivers it.
  ASSERT_EQ(schedule.events.size(), 4u);
  const std::vector<std::pair<std::int64_t, Kind>> expected = {
      {0, Kind::Mouse}, {1, Kind::KeyDown}, {4, Kind::Size}, {4, Kind::KeyUp}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(schedule.events[i].pass, expected[i].first) << i;
    EXPECT_EQ(schedule.events[i].command.kind, expected[i].second) << i;
  }
  EXPECT_EQ(schedule.events[2].command.width, 1024);
}

TEST(ScheduleTest, KeepsTheDefaultSizeAndAddsHugeCounts) {
  const DemoSchedule schedule =
      ScheduleScript(Parse("start\nframes 1099511627776\nframes 1099511627776\n"));
  EXPECT_EQ(schedule.startWidth, DefaultScriptWidth);
  EXPECT_EQ(schedule.startHeight, DefaultScriptHeight);
  EXPECT_EQ(schedule.passes, std::int64_t{1} << 41);
}

TEST(ScheduleTest, RefusesWhatQuorvelReplayStopsAt) {
  for (const auto& [script, message] :
       {std::pair<std::string, std::string>{"frames 2\n", "line 1: frames needs start first"},
        {"start\nframes 1\nstart\n", "line 3: start comes once"}}) {
    try {
      ScheduleScript(Parse(script));
      ADD_FAILURE() << script;
    } catch (const ScriptError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

TEST(FrameTimesTest, GivesTheMedianThePercentileAndTheWorst) {
  FrameTimes times;
  EXPECT_EQ(times.QuantileMicroseconds(0.5), 0);
  for (int i = 1; i <= 100; ++i) {
    times.Add(i * 10);
  }
  times.Add(2'500'000);  // past the slots: counted, and the worst
  EXPECT_EQ(times.Count(), 101);
  EXPECT_EQ(times.TotalMicroseconds(), 50'500 + 2'500'000);
  EXPECT_EQ(times.QuantileMicroseconds(0.5), 510);
  EXPECT_EQ(times.QuantileMicroseconds(0.99), 1000);
  EXPECT_EQ(times.QuantileMicroseconds(1.0), 2'500'000);
  EXPECT_EQ(times.WorstMicroseconds(), 2'500'000);
}

}  // namespace
