// The plot of a timed run's pass times: every pass in the pixel column of the time it began,
// each column its fastest and slowest pass however long the run, and the SVG's figures
// written the same on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame_columns.h"
#include "frame_plot.h"
#include "frame_times.h"

namespace {

using Times = std::vector<std::int64_t>;

// The columns worked out pass by pass, for a column of `width` microseconds.
std::vector<FrameColumns::Column> ExpectedColumns(const Times& times, std::int64_t width) {
  std::vector<FrameColumns::Column> columns;
  std::int64_t start = 0;
  for (const std::int64_t time : times) {
    const auto index = static_cast<std::int32_t>(start / width);
    if (columns.empty() || columns.back().index != index) {
      columns.push_back({.index = index, .fastest = time, .slowest = time});
    }
    columns.back().fastest = std::min(columns.back().fastest, time);
    columns.back().slowest = std::max(columns.back().slowest, time);
    start += time;
  }
  return columns;
}

struct PlayedRun {
  FrameColumns columns;
  FrameTimes times;
};

PlayedRun Played(const Times& times) {
  PlayedRun run;
  for (const std::int64_t time : times) {
    run.columns.Add(time);
    run.times.Add(time);
  }
  return run;
}

// A million passes of 1.667 ms, one of them, half way, 50 ms.
Times OneSlowPass() {
  Times times(1'000'000, 1'667);
  times[500'000] = 50'000;
  return times;
}

// Times that wander between 1 and 9 ms, from a fixed linear congruential sequence.
Times Wandering() {
  Times times;
  std::uint32_t state = 12345;
  for (int pass = 0; pass < 100'000; ++pass) {
    state = state * 1'103'515'245u + 12'345u;
    times.push_back(1'000 + (state >> 8) % 8'000);
  }
  return times;
}

struct ColumnCase {
  const char* name;
  std::function<Times()> times;
};

class FrameColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(FrameColumnsTest, KeepTheFastestAndSlowestPassOfEachColumn) {
  const Times times = GetParam().times();
  const PlayedRun run = Played(times);
  const std::vector<FrameColumns::Column> columns = run.columns.Columns();
  const std::vector<FrameColumns::Column> expected =
      ExpectedColumns(times, run.columns.ColumnMicroseconds());
  ASSERT_EQ(columns.size(), expected.size());
  for (std::size_t at = 0; at < columns.size(); ++at) {
    EXPECT_EQ(columns[at].index, expected[at].index);
    EXPECT_EQ(columns[at].fastest, expected[at].fastest) << "column " << columns[at].index;
    EXPECT_EQ(columns[at].slowest, expected[at].slowest) << "column " << columns[at].index;
  }
  // The run fits the plot, and a run longer than a few slots fills most of it.
  const std::int64_t span = FrameColumns::Count * run.columns.ColumnMicroseconds();
  EXPECT_LE(run.columns.ElapsedMicroseconds(), span);
  if (run.columns.ElapsedMicroseconds() > 100'000) {
    EXPECT_GT(run.columns.ElapsedMicroseconds() * 5, span * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FrameColumnsTest,
                         ::testing::Values(ColumnCase{"three",
                                                      [] {
                                                        return Times{1'000, 1'000, 3'000};
                                                      }},
                                           ColumnCase{"none", [] { return Times{}; }},
                                           ColumnCase{"oneSlowPass", OneSlowPass},
                                           ColumnCase{"wandering", Wandering},
                                           ColumnCase{"longLastPass",
                                                      [] {
                                                        return Times{2'000, 1'000, 90'000'000};
                                                      }}),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) {
                           return info.param.name;
                         });

TEST(FramePlotTest, ShowsTheOneSlowPassAsItsColumnsTopInASmallFile) {
  const PlayedRun run = Played(OneSlowPass());
  const std::string svg = FramePlotSvg(run.columns, run.times, "slow.txt", 0);
  const std::int64_t column = 500'000 * 1'667 / run.columns.ColumnMicroseconds();
  // Up to 5 ms in 300 pixels: a 50 ms pass is 3,000 pixels above the bottom, cut by the clip.
  const std::string point = std::to_string(64 + column) + ".5,-2636.000 ";
  EXPECT_NE(svg.find(' ' + point), std::string::npos) << point;
  EXPECT_NE(svg.find("worst 50.000 ms at 833.500 s"), std::string::npos);
  EXPECT_LT(svg.size(), 24'000u);
}

// FNV-1a, 64 bits: a fingerprint of the bytes.
std::uint64_t Fingerprint(const std::string& bytes) {
  std::uint64_t hash = 14'695'981'039'346'656'037u;
  for (const char c : bytes) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1'099'511'628'211u;
  }
  return hash;
}

// The same run plotted on Linux, on Windows (the tests under Wine) and in WebAssembly (under
// node) must give these very bytes.
TEST(FramePlotTest, GivesTheSameBytesOnEverySystem) {
  const PlayedRun run = Played(Wandering());
  const std::string svg = FramePlotSvg(run.columns, run.times, "wandering.txt, headless", 0);
  EXPECT_EQ(svg.size(), 21'259u);
  EXPECT_EQ(Fingerprint(svg), 17'798'969'707'689'814'805u);
}

TEST(FramePlotTest, WritesItsFiguresFromWholeMicroseconds) {
  const PlayedRun run = Played({1'000, 1'000, 3'000});
  const std::string svg = FramePlotSvg(run.columns, run.times, "a <demo> & \"more\"\t", 0);
  for (const std::string& part : {
           std::string("<title>Frame times: a &lt;demo&gt; &amp; &quot;more&quot;?</title>"),
           std::string("3 passes in 0.005 s; median 1.000 ms, 99th percentile 3.000 ms, worst "
                       "3.000 ms"),
           // Up to 5 ms in 300 pixels from y = 364, 60 pixels a millisecond; 5 ms in 720
           // columns of 7 microseconds, from x = 64, each pass at its column's middle.
           std::string("data-column-microseconds=\"7\" data-top-microseconds=\"5000\""),
           std::string("points=\"64.5,304.000 206.5,304.000 349.5,184.000\""),
           std::string("y1=\"304.000\" y2=\"304.000\" stroke=\"#2e9a3e\""),
           std::string(">worst 3.000 ms at 0.002 s</text>"),
       }) {
    EXPECT_NE(svg.find(part), std::string::npos) << part << "\nin\n" << svg;
  }
  // Drawn in the picture's own pixels: nothing scaled, so every viewer strokes alike.
  EXPECT_EQ(svg.find("scale("), std::string::npos);
  EXPECT_EQ(svg.find("vector-effect"), std::string::npos);
  EXPECT_EQ(svg.find("steps of"), std::string::npos);
}

TEST(FramePlotTest, NamesACoarseClocksStep) {
  const PlayedRun run = Played({1'000, 2'000, 1'000});
  const std::string svg = FramePlotSvg(run.columns, run.times, "coarse.txt", 1'000);
  EXPECT_NE(svg.find("worst 2.000 ms, timed in steps of 1 ms</text>"), std::string::npos) << svg;
}

TEST(FramePlotTest, WritesEveryTimeExactlyWhateverItsTop) {
  // Tops of 1 ms and of 100 s: y in thousandths of a pixel, and in hundred-millionths.
  for (const auto& [times, point] :
       {std::pair{Times{700, 1'000, 700}, std::string("64.5,154.000 239.5,64.000 ")},
        std::pair{Times{2'000, 1'000, 90'000'000},
                  std::string("64.5,363.99700000 64.5,94.00000000\"")}}) {
    const PlayedRun run = Played(times);
    const std::string svg = FramePlotSvg(run.columns, run.times, "tops.txt", 0);
    EXPECT_NE(svg.find(point), std::string::npos) << point << "\nin\n" << svg;
  }
}

}  // namespace
