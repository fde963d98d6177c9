// The game's command line: the options it takes, and what it says and ends with otherwise.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version.h"

namespace {

CommandLineOutcome Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "quorvel");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTest, TakesEveryOption) {
  const CommandLineOutcome none = Parse({});
  ASSERT_TRUE(none.options);
  EXPECT_EQ(none.options->record, "");
  EXPECT_EQ(none.options->timedemo, "");

  const CommandLineOutcome record = Parse({"--record", "a.txt", "--trace", "a.trace"});
  ASSERT_TRUE(record.options);
  EXPECT_EQ(record.options->record, "a.txt");
  EXPECT_EQ(record.options->trace, "a.trace");

  const CommandLineOutcome timed = Parse({"--timedemo=demos/tour.txt", "--csv", "t.csv"});
  ASSERT_TRUE(timed.options);
  EXPECT_EQ(timed.options->timedemo, "demos/tour.txt");
  EXPECT_EQ(timed.options->csv, "t.csv");
  EXPECT_EQ(timed.options->maxFps, 0);

  const CommandLineOutcome capped = Parse({"--max-fps", "60", "--record", "a.txt"});
  ASSERT_TRUE(capped.options);
  EXPECT_EQ(capped.options->maxFps, 60);
  EXPECT_FALSE(capped.options->vsync);
  EXPECT_EQ(capped.error, "");

  // Both paces at once: the wait takes each in turn, so the slower sets the pace.
  const CommandLineOutcome paced = Parse({"--vsync", "--max-fps", "30"});
  ASSERT_TRUE(paced.options);
  EXPECT_TRUE(paced.options->vsync);
  EXPECT_EQ(paced.options->maxFps, 30);
  EXPECT_EQ(paced.error, "");
}

TEST(CommandLineTest, TakesAScaleFromOneToEightOrAuto) {
  for (const auto& [given, scale] : std::vector<std::pair<std::vector<const char*>, int>>{
           {{}, 0}, {{"--scale", "auto"}, 0}, {{"--scale", "1"}, 1}, {{"--scale=8"}, 8}}) {
    const CommandLineOutcome outcome = Parse(given);
    ASSERT_TRUE(outcome.options);
    EXPECT_EQ(outcome.options->scale, scale);
  }
}

// A timed demo measures how fast its passes run: the cap and the display's pace give way,
// and each says so.
TEST(CommandLineTest, TimedDemoIgnoresEveryPaceAndSaysSo) {
  const std::vector<std::pair<std::vector<const char*>, std::vector<std::string>>> cases = {
      {{"--max-fps=60", "--timedemo", "demos/tour.txt"}, {"--max-fps is ignored"}},
      {{"--vsync", "--timedemo", "demos/tour.txt"}, {"--vsync is ignored"}},
      {{"--timedemo", "demos/tour.txt", "--vsync", "--max-fps", "60"},
       {"--max-fps is ignored", "--vsync is ignored"}},
  };
  for (const auto& [arguments, notes] : cases) {
    const CommandLineOutcome outcome = Parse(arguments);
    ASSERT_TRUE(outcome.options);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.options->maxFps, 0);
    EXPECT_FALSE(outcome.options->vsync);
    EXPECT_EQ(outcome.options->timedemo, "demos/tour.txt");
    for (const std::string& note : notes) {
      EXPECT_NE(outcome.error.find(note), std::string::npos) << outcome.error;
    }
  }
}

TEST(CommandLineTest, HelpListsTheOptionsAndVersionPrintsTheVersion) {
  const CommandLineOutcome help = Parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* option :
       {"--help", "--version", "--record FILE", "--trace FILE", "--timedemo FILE", "--csv OUT",
        "--max-fps N", "--vsync", "--scale N|auto"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const CommandLineOutcome version = Parse({"--version"});
  EXPECT_FALSE(version.options);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string(QuorvelVersion) + "\n");
}

TEST(CommandLineTest, RefusesMistakesWithAHint) {
  const std::vector<std::pair<std::vector<const char*>, std::string>> mistakes = {
      {{"--fullscreen"}, "--fullscreen"},
      {{"demo.txt"}, "demo.txt"},
      {{"--record"}, "--record"},
      {{"--csv", "t.csv"}, "--csv requires --timedemo"},
      {{"--record", "a", "--timedemo", "b"}, "excludes"},
      {{"--max-fps", "0"}, "--max-fps"},
      {{"--max-fps", "sixty"}, "--max-fps"},
      {{"--max-fps", "100001"}, "--max-fps"},
      {{"--vsync=maybe"}, "--vsync"},
      {{"--scale", "0"}, "--scale: '0' is neither auto nor a whole number from 1 to 8"},
      {{"--scale", "9"}, "--scale: '9'"},
      {{"--scale", "two"}, "--scale: 'two'"},
      {{"--scale", "2.5"}, "--scale: '2.5'"},
  };
  for (const auto& [arguments, named] : mistakes) {
    const CommandLineOutcome outcome = Parse(arguments);
    EXPECT_FALSE(outcome.options) << named;
    EXPECT_EQ(outcome.exitStatus, 2) << named;
    EXPECT_NE(outcome.error.find(named), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("--help"), std::string::npos) << outcome.error;
  }
}

}  // namespace
