// Cosine and sine of whole-degree angles, the same to the last bit on every platform.
//
// The game turns whole degrees into radians by multiplying with (pi / 180), pi being
// 3.14159265358979, and takes the cosine and sine of that double. C runtimes disagree in the
// last bits there: mingw-w64's cos and sin use the x87 instructions, which lose most of their
// bits next to multiples of 90 degrees and miss the nearest double at other angles, and glibc
// misses it at a few angles too. These functions give the double nearest to the true cosine
// and sine of the same radian value, with nothing but additions, multiplications and divisions
// of doubles, which every IEEE platform rounds alike.
#pragma once

#include <cstdint>

// The 15-digit value, not the full-precision constant: the motion figures depend on it.
inline constexpr double Pi = 3.14159265358979;
inline constexpr double RadiansPerDegree = Pi / 180;

// cos(degrees * RadiansPerDegree), the product rounded to double, correctly rounded.
double CosineOfDegrees(std::int32_t degrees);

// sin(degrees * RadiansPerDegree), the product rounded to double, correctly rounded.
double SineOfDegrees(std::int32_t degrees);
