// When a pass paced by the display starts, driven by clock readings given by hand: no real time
// passes.
#include "frame_delay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Time = FrameDelay::Time;

constexpr Time Period = milliseconds(10);
constexpr Time Floor = FrameDelay::SafetyFloor;

// Signals every period from 1000 ms, each pass costing `cost`: the start the delay gives the
// last of `count` passes.
Time SteadyStart(FrameDelay& delay, int count, Time cost) {
  Time start{};
  for (int i = 0; i < count; ++i) {
    start = delay.StartAt(milliseconds(1000) + i * Period, Period);
    delay.Presented(start, start + cost);
  }
  return start;
}

TEST(FrameDelayTest, StartsJustBeforeTheNextRefresh) {
  struct Case {
    const char* name;
    Time cost;  // of every pass
  };
  for (const Case& pass :
       {Case{"a cheap pass", microseconds(300)}, Case{"a dear pass", milliseconds(4)}}) {
    SCOPED_TRACE(pass.name);
    FrameDelay delay;
    const Time start = SteadyStart(delay, 40, pass.cost);
    const Time nextRefresh = milliseconds(1000) + 40 * Period;
    EXPECT_EQ(start, nextRefresh - pass.cost - Floor) << "the margin is the cost and the floor";
    EXPECT_EQ(delay.Misses(), 0);
    EXPECT_EQ(delay.Frames(), 39);
  }
}

TEST(FrameDelayTest, AMissIsCountedAndWidensTheMargin) {
  FrameDelay delay;
  const Time cost = microseconds(500);
  SteadyStart(delay, 10, cost);
  // The signal for the refresh at 1100 ms comes a refresh late: that frame missed.
  const Time start = delay.StartAt(milliseconds(1110), Period);
  EXPECT_EQ(delay.Misses(), 1);
  EXPECT_EQ(delay.Margin(), cost + Floor + FrameDelay::SafetyStep);
  EXPECT_EQ(start, milliseconds(1120) - delay.Margin());
}

TEST(FrameDelayTest, NeverStartsBeforeTheSignal) {
  FrameDelay delay;
  // A pass dearer than the period: the margin would reach back past the signal.
  const Time start = SteadyStart(delay, 5, milliseconds(15));
  EXPECT_EQ(start, milliseconds(1040));
}

TEST(FrameDelayTest, WithoutAPeriodStartsAtOnce) {
  FrameDelay delay;
  EXPECT_EQ(delay.StartAt(milliseconds(1000), std::nullopt), milliseconds(1000));
  EXPECT_EQ(delay.StartAt(milliseconds(1050), std::nullopt), milliseconds(1050));
  EXPECT_EQ(delay.Misses(), 0);
}

TEST(FrameDelayTest, FollowsADisplayFasterThanItsReportedRate) {
  FrameDelay delay;
  // Reported 10 ms, kept 9 ms (a timer in whole milliseconds).
  Time start{};
  for (int i = 0; i < 20; ++i) {
    start = delay.StartAt(milliseconds(1000) + i * milliseconds(9), Period);
    delay.Presented(start, start);
  }
  EXPECT_EQ(start, milliseconds(1000) + 20 * milliseconds(9) - Floor);
  EXPECT_EQ(delay.Misses(), 0);
}

TEST(FrameDelayTest, AHiddenWindowsLongGapIsNoMiss) {
  FrameDelay delay;
  SteadyStart(delay, 5, microseconds(200));
  delay.Lost();
  delay.StartAt(milliseconds(1400), Period);
  EXPECT_EQ(delay.Misses(), 0);
}

}  // namespace
