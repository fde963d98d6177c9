// The whole-number scale S at which the game is shown: each game pixel an S x S block of
// screen pixels. The person may ask for one (--scale N); otherwise, and by default, each
// backend measures its display's density and settles S from it.
#pragma once

#include <cstdint>
#include <string_view>

namespace display_scale {

constexpr std::int32_t Smallest = 1;
constexpr std::int32_t Largest = 8;
constexpr std::int32_t Auto = 0;    // the scale asked for when the display is to choose
constexpr double StandardDpi = 96;  // the density the game was drawn for

// The scale the person asked for: Auto, or Smallest to Largest.
void Ask(std::int32_t scale);

// The scale to show at: the one asked for, else the display's own, kept within Smallest
// and Largest.
std::int32_t Choose(std::int32_t displayScale);

// A density in dots per inch as a scale: rounded down, at least Smallest, at most Largest;
// zero, negative and not-a-number give Smallest.
std::int32_t FromDpi(double dpi);

// The X resources of a screen (the RESOURCE_MANAGER text, "name:\tvalue" lines) as a scale,
// from Xft.dpi; Smallest without that resource or with a value that is not a number.
std::int32_t FromXResources(std::string_view resources);

}  // namespace display_scale
