#include "trigonometry.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// The unevaluated sum hi + lo, with lo below half an ulp of hi: about 106 bits.
struct Wide {
  double hi;  // the nearest double to the sum
  double lo;  // what hi leaves out
};

// a + b exactly (Knuth's two-sum).
Wide TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// a + b exactly, when |a| >= |b| or a is 0.
Wide QuickTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// a as two halves of at most 26 significant bits, whose products are exact.
Wide Split(double a) {
  constexpr double Splitter = 134217729.0;  // 2^27 + 1
  const double scaled = Splitter * a;
  const double high = scaled - (scaled - a);
  return {high, a - high};
}

// a * b exactly (Dekker's product), with no fused multiply-add.
Wide TwoProduct(double a, double b) {
  const double product = a * b;
  const Wide x = Split(a);
  const Wide y = Split(b);
  return {product, ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Wide Add(Wide a, Wide b) {
  Wide sum = TwoSum(a.hi, b.hi);
  const Wide low = TwoSum(a.lo, b.lo);
  sum = QuickTwoSum(sum.hi, sum.lo + low.hi);
  return QuickTwoSum(sum.hi, sum.lo + low.lo);
}

Wide Multiply(Wide a, Wide b) {
  const Wide product = TwoProduct(a.hi, b.hi);
  return QuickTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

Wide Divide(Wide a, double b) {
  const double first = a.hi / b;
  const Wide back = TwoProduct(first, b);
  const Wide rest = Add(a, {-back.hi, -back.lo});
  return QuickTwoSum(first, rest.hi / b);
}

// pi / 2 in pieces of at most 28 significant bits. A count of quarter turns below 2^25, which
// covers every 32-bit number of degrees, times a piece is exact.
constexpr std::array<double, 6> HalfPi = {0x1.921fb54p+0, 0x1.10b461p-30,   0x1.a62633p-58,
                                          0x1.45c06ep-86, 0x1.cd12902p-115, 0x1.3822298p-145};
constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;

// x as a whole number of quarter turns and what is left, at most about pi / 4 either way.
// The first piece takes nearly all of x away exactly, so even a rest next to zero keeps
// about 80 correct bits of its own.
struct Turns {
  std::int64_t quarters;  // quarter turns, pi / 2 each
  Wide rest;              // radians left over
};

Turns Reduce(double x) {
  const double quarters = std::nearbyint(x * TwoOverPi);
  Wide rest = TwoSum(x, -quarters * HalfPi[0]);
  for (std::size_t i = 1; i < HalfPi.size(); ++i) {
    rest = Add(rest, {-quarters * HalfPi[i], 0});
  }
  return {static_cast<std::int64_t>(quarters), rest};
}

// Taylor series to the 39th power: for |r| <= pi / 4 the first term left out is below 2^-130.
constexpr int SeriesEnd = 40;

// sin r = r - r^3/3! + r^5/5! - ...
Wide SineSeries(Wide r) {
  const Wide square = Multiply(r, r);
  Wide term = r;
  Wide sum = r;
  for (int k = 2; k < SeriesEnd; k += 2) {
    term = Divide(Multiply(term, square), -static_cast<double>(k * (k + 1)));
    sum = Add(sum, term);
  }
  return sum;
}

// cos r = 1 - r^2/2! + r^4/4! - ...
Wide CosineSeries(Wide r) {
  const Wide square = Multiply(r, r);
  Wide term{1, 0};
  Wide sum{1, 0};
  for (int k = 1; k < SeriesEnd; k += 2) {
    term = Divide(Multiply(term, square), -static_cast<double>(k * (k + 1)));
    sum = Add(sum, term);
  }
  return sum;
}

// The double nearest to a wide value: its hi, which the last QuickTwoSum rounded once.
double Nearest(Wide w) {
  return w.hi;
}

// cos(quarters x pi / 2 + rest), from the series of the rest.
double CosineOfTurns(Turns turns) {
  switch (turns.quarters & 3) {
    case 0:
      return Nearest(CosineSeries(turns.rest));
    case 1:
      return -Nearest(SineSeries(turns.rest));
    case 2:
      return -Nearest(CosineSeries(turns.rest));
    default:
      return Nearest(SineSeries(turns.rest));
  }
}

}  // namespace

double CosineOfDegrees(std::int32_t degrees) {
  return CosineOfTurns(Reduce(degrees * RadiansPerDegree));
}

// sin x = cos(x - pi / 2): one quarter turn fewer, the same rest.
double SineOfDegrees(std::int32_t degrees) {
  Turns turns = Reduce(degrees * RadiansPerDegree);
  --turns.quarters;
  return CosineOfTurns(turns);
}
