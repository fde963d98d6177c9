// The frame-rate cap's schedule, driven by clock readings given by hand: no real time passes.
#include "frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Time = FramePacer::Time;

// A frame ready `ready` after the previous present: the present times the pacer gives.
std::vector<Time> PresentTimes(Time interval, Time start, const std::vector<Time>& ready) {
  FramePacer pacer(interval);
  std::vector<Time> presents;
  Time now = start;
  for (const Time work : ready) {
    now = pacer.PresentAt(now + work);
    presents.push_back(now);
  }
  return presents;
}

TEST(FramePacerTest, IntervalIsTheCapsShare) {
  EXPECT_EQ(FrameInterval(60), Time(16'666'666));
  EXPECT_EQ(FrameInterval(1), Time(1'000'000'000));
  EXPECT_EQ(FrameInterval(1000), Time(1'000'000));
}

TEST(FramePacerTest, FollowsTheSchedule) {
  struct Case {
    const char* name;
    std::vector<Time> ready;     // work of each frame after the previous present
    std::vector<Time> presents;  // what the pacer gives, from a start at 1000 ms
  };
  const milliseconds ms{1};
  const std::vector<Case> cases = {
      {"the first frame goes at once, the rest one interval apart",
       {2 * ms, 3 * ms, 1 * ms, 9 * ms},
       {1002 * ms, 1012 * ms, 1022 * ms, 1032 * ms}},
      {"a frame ready exactly at its slot keeps the schedule",
       {0 * ms, 10 * ms, 10 * ms},
       {1000 * ms, 1010 * ms, 1020 * ms}},
      {"a late frame goes at once and starts the schedule again from itself",
       {0 * ms, 25 * ms, 1 * ms, 1 * ms},
       {1000 * ms, 1025 * ms, 1035 * ms, 1045 * ms}},
      {"after a long stall no burst follows",
       {0 * ms, 500 * ms, 0 * ms, 0 * ms, 0 * ms},
       {1000 * ms, 1500 * ms, 1510 * ms, 1520 * ms, 1530 * ms}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PresentTimes(10 * ms, 1000 * ms, test.ready), test.presents) << test.name;
  }
}

// Waking a little late from each wait does not push the slots after it.
TEST(FramePacerTest, WakeUpErrorsDoNotAddUp) {
  const Time interval = FrameInterval(60);
  FramePacer pacer(interval);
  Time now{0};
  Time slot{};
  for (int frame = 0; frame < 600; ++frame) {
    slot = pacer.PresentAt(now + milliseconds(3));
    now = slot + Time(300'000);  // the present returns 0.3 ms after its slot
  }
  EXPECT_EQ(slot, Time(3'000'000) + 599 * interval);
}

}  // namespace
