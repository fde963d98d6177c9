#include "trigonometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Every whole-degree angle the game can form: a 16-bit heading plus up to 180 either way.
constexpr std::int32_t Lowest = -32768 - 180;
constexpr std::int32_t Highest = 32767 + 180;

// The bits of a double (std::bit_cast, which emscripten's libc++ does not have yet).
std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Example {
  std::int32_t degrees;
  std::uint64_t cosine;  // bits of the double nearest to the true cosine
  std::uint64_t sine;    // bits of the double nearest to the true sine
};

// Worked out to 300 bits by tools/trigonometry_reference.py. Next to multiples of 90 degrees
// the x87-based runtime of mingw-w64 keeps only about 20 good bits (90 gives 0x3cdd1a6000000000);
// at 247 it misses the nearest double, and glibc misses it at 31762.
constexpr Example Examples[] = {
    {0, 0x3ff0000000000000, 0x0000000000000000},
    {30, 0x3febb67ae8584cad, 0x3fdffffffffffff8},
    {45, 0x3fe6a09e667f3bd2, 0x3fe6a09e667f3bc7},
    {90, 0x3cdd1a62633145c0, 0x3ff0000000000000},
    {135, 0xbfe6a09e667f3bbe, 0x3fe6a09e667f3bdb},
    {180, 0xbff0000000000000, 0x3ced1a62633145c0},
    {247, 0xbfd901bd2298fff5, 0xbfed74c6982c665f},
    {270, 0xbcf4d3c9ca64f450, 0xbff0000000000000},
    {360, 0x3ff0000000000000, 0xbcfd1a62633145c0},
    {-90, 0x3cdd1a62633145c0, 0xbff0000000000000},
    {31762, 0x3fc1d06c968df3d3, 0x3fefb046a9309177},
    {Lowest, 0xbfefb046a930975c, 0x3fc1d06c968d4c07},
    {Highest, 0xbfefc2f025a240f5, 0xbfbf32d44c4ec58f},
};

TEST(Trigonometry, WorkedExamplesAreTheNearestDoubles) {
  for (const Example& e : Examples) {
    EXPECT_EQ(BitsOf(CosineOfDegrees(e.degrees)), e.cosine) << e.degrees;
    EXPECT_EQ(BitsOf(SineOfDegrees(e.degrees)), e.sine) << e.degrees;
  }
}

// FNV-1a over the bits of every cosine and sine in the range, each low byte first.
TEST(Trigonometry, EveryAngleTheGameCanFormIsTheNearestDouble) {
  std::uint64_t digest = 0xcbf29ce484222325;
  for (std::int32_t degrees = Lowest; degrees <= Highest; ++degrees) {
    for (const double value : {CosineOfDegrees(degrees), SineOfDegrees(degrees)}) {
      const auto bits = BitsOf(value);
      for (int shift = 0; shift < 64; shift += 8) {
        digest = (digest ^ ((bits >> shift) & 0xff)) * 0x100000001b3;
      }
    }
  }
  // From tools/trigonometry_reference.py.
  EXPECT_EQ(digest, 0xc52710e4d28dd84aU);
}

}  // namespace
