// Number conversions shared by the game units.
//
// Conversions from floating point to the game's integer widths: to the nearest integer, halves
// to the even neighbour (640.5 gives 640, 641.5 gives 642). A value beyond the type's range
// gives the nearest end of the range, and NaN gives 0, so no position, however wild, can
// turn into undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <class Integer>
Integer RoundTo(double value) {
  constexpr auto Lowest = static_cast<double>(std::numeric_limits<Integer>::min());
  constexpr auto Highest = static_cast<double>(std::numeric_limits<Integer>::max());
  if (std::isnan(value)) {
    return 0;
  }
  // nearbyint rounds halves to even in the default rounding mode, which the game never changes.
  return static_cast<Integer>(std::fmax(Lowest, std::fmin(Highest, std::nearbyint(value))));
}

inline std::int16_t RoundToInt16(double value) {
  return RoundTo<std::int16_t>(value);
}
inline std::int32_t RoundToInt32(double value) {
  return RoundTo<std::int32_t>(value);
}

// A difference of tick readings, taken modulo 2^32 so it stays right across the counter's wrap.
constexpr std::int32_t TicksBetween(std::int32_t earlier, std::int32_t later) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) -
                                   static_cast<std::uint32_t>(earlier));
}
