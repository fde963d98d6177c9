// The scale a display's density asks for, and the one the person's --scale overrides it with.
#include "display_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DisplayScaleTest, XftDpiGivesTheScaleRoundedDownWithinOneToEight) {
  struct Case {
    const char* resources;
    std::int32_t scale;
  };
  for (const Case& c : {
           Case{"", 1},
           Case{"Xft.antialias:\t1\n", 1},
           Case{"Xft.dpi:\t96\n", 1},
           Case{"Xft.dpi:\t143.9\n", 1},
           Case{"Xft.dpi:\t144\n", 1},
           Case{"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
           Case{"Xft.dpi: 288", 3},
           Case{"Xft.dpi:\t768\n", 8},
           Case{"Xft.dpi:\t100000\n", 8},
           Case{"Xft.dpi:\t0\n", 1},
           Case{"Xft.dpi:\t-192\n", 1},
           Case{"Xft.dpi:\tlarge\n", 1},
           Case{"Xft.dpi:\t192dpi\n", 1},
           Case{"Xft.dpi:\tnan\n", 1},
           Case{"Xft.dpi:\t\n", 1},
           Case{"Xft.dpi", 1},
           Case{"MyXft.dpi:\t192\n", 1},
       }) {
    EXPECT_EQ(display_scale::FromXResources(c.resources), c.scale) << c.resources;
  }
}

TEST(DisplayScaleTest, WindowsDpiGivesTheScaleRoundedDown) {
  struct Case {
    double dpi;
    std::int32_t scale;
  };
  for (const Case& c : {Case{96, 1}, Case{120, 1}, Case{144, 1}, Case{191, 1}, Case{192, 2},
                        Case{240, 2}, Case{288, 3}, Case{384, 4}, Case{-1, 1}, Case{0, 1},
                        Case{std::numeric_limits<double>::infinity(), 8}, Case{NAN, 1}}) {
    EXPECT_EQ(display_scale::FromDpi(c.dpi), c.scale) << c.dpi;
  }
}

TEST(DisplayScaleTest, AScaleAskedForWinsOverTheDisplays) {
  display_scale::Ask(display_scale::Auto);
  EXPECT_EQ(display_scale::Choose(2), 2);
  EXPECT_EQ(display_scale::Choose(0), 1);
  EXPECT_EQ(display_scale::Choose(12), 8);
  display_scale::Ask(3);
  EXPECT_EQ(display_scale::Choose(2), 3);
  display_scale::Ask(1);
  EXPECT_EQ(display_scale::Choose(2), 1);
  display_scale::Ask(display_scale::Auto);
}

}  // namespace
