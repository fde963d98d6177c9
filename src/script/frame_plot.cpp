#include "frame_plot.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// The picture, in pixels: the plot area has one pixel column per column of passes.
constexpr std::int64_t Width = 800;
constexpr std::int64_t Height = 420;
constexpr std::int64_t Left = 64;
constexpr std::int64_t Top = 64;
constexpr std::int64_t PlotWidth = FrameColumns::Count;
constexpr std::int64_t PlotHeight = 300;
constexpr std::int64_t Bottom = Top + PlotHeight;
constexpr std::int64_t Right = Left + PlotWidth;

// A label over the passes stays legible: a white outline drawn under its letters.
constexpr std::string_view Halo = " stroke=\"#fff\" stroke-width=\"3\" paint-order=\"stroke\"";

constexpr std::int64_t Powers[] = {
    1,         10,         100,         1'000,         10'000,         100'000,
    1'000'000, 10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000, 100'000'000'000};

// `a` / `b`, rounded half up; `a` >= 0, `b` > 0.
std::int64_t RoundedQuotient(std::int64_t a, std::int64_t b) {
  return (a + b / 2) / b;
}

// `value` / 10^`decimals`, written with exactly `decimals` decimals.
std::string Decimal(std::int64_t value, int decimals) {
  const std::int64_t size = value < 0 ? -value : value;
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(size / Powers[decimals]);
  if (decimals > 0) {
    const std::string fraction = std::to_string(size % Powers[decimals]);
    text += '.';
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

// As Decimal, without the zeros a person would not write: 2.500 as 2.5, 20.000 as 20.
std::string Short(std::int64_t value, int decimals) {
  std::string text = Decimal(value, decimals);
  if (decimals > 0) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  return text;
}

std::string Milliseconds(std::int64_t microseconds) {
  return Decimal(microseconds, 3);
}

// The smallest of 1, 2 and 5 times a power of ten that is at least `value` (>= 1).
std::int64_t RoundUp(std::int64_t value) {
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t lead : {1, 2, 5}) {
      if (lead * power >= value) {
        return lead * power;
      }
    }
  }
}

// A tick's step on an axis up to a top of RoundUp's: four or five ticks.
std::int64_t TickStep(std::int64_t top) {
  std::int64_t lead = top;
  while (lead % 10 == 0) {
    lead /= 10;
  }
  return lead == 2 ? top / 4 : top / 5;
}

// The text as XML character data or an attribute's value.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Most control characters have no place in XML, and none in a one-line title.
        escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return escaped;
}

std::string Text(std::int64_t x, std::string_view y, std::string_view attributes,
                 std::string_view text) {
  return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::string(y) + "\"" +
         std::string(attributes) + ">" + Escaped(text) + "</text>\n";
}

std::string Text(std::int64_t x, std::int64_t y, std::string_view attributes,
                 std::string_view text) {
  return Text(x, std::to_string(y), attributes, text);
}

// The vertical scale: passes up to `top` microseconds are in the plot area.
struct Scale {
  std::int64_t top;  // 1, 2 or 5 times 10^Decimals()

  // The y in pixels, in tenths, of a time clamped to the plot area.
  std::int64_t TenthsY(std::int64_t microseconds) const {
    const std::int64_t shown = std::clamp<std::int64_t>(microseconds, 0, top);
    return RoundedQuotient((Bottom * top - shown * PlotHeight) * 10, top);
  }
  std::string Y(std::int64_t microseconds) const { return Decimal(TenthsY(microseconds), 1); }

  // The decimals that write any time's y exactly: a microsecond is PlotHeight / top pixels,
  // which is 300, 150 or 60 (PlotHeight over top's lead) in units of 10^-Decimals().
  int Decimals() const {
    int decimals = 0;
    while (decimals + 1 < static_cast<int>(std::size(Powers)) && top % Powers[decimals + 1] == 0) {
      ++decimals;
    }
    return decimals;
  }
  // The exact y in pixels of a time, unclamped: the plot's clip cuts what is above the top.
  std::string ExactY(std::int64_t microseconds) const {
    const int decimals = Decimals();
    const std::int64_t lead = top / Powers[decimals];
    return Decimal(Bottom * Powers[decimals] - microseconds * (PlotHeight / lead), decimals);
  }
};

// The passes' times fill the plot up to twice the 99th percentile, so that the usual passes
// are not squeezed flat by one long one; a longer pass is cut at the top, and the worst is
// marked there with its time.
Scale ScaleOf(const FrameTimes& times) {
  const std::int64_t shown =
      std::min(times.WorstMicroseconds(), 2 * times.QuantileMicroseconds(0.99));
  return {.top = RoundUp(std::max<std::int64_t>(shown, 1'000))};
}

std::string Header(std::string_view title, const FrameColumns& columns, const FrameTimes& times,
                   std::int64_t clockStep) {
  std::string figures = std::to_string(times.Count()) + " passes in " +
                        Milliseconds(RoundedQuotient(columns.ElapsedMicroseconds(), 1'000)) +
                        " s; median " + Milliseconds(times.QuantileMicroseconds(0.5)) +
                        " ms, 99th percentile " + Milliseconds(times.QuantileMicroseconds(0.99)) +
                        " ms, worst " + Milliseconds(times.WorstMicroseconds()) + " ms";
  if (clockStep > 0) {
    figures += ", timed in steps of " + Short(clockStep, 3) + " ms";
  }
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Width) +
         "\" height=\"" + std::to_string(Height) + "\" viewBox=\"0 0 " + std::to_string(Width) +
         " " + std::to_string(Height) +
         "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\">\n<title>Frame times: " +
         Escaped(title) + "</title>\n<rect width=\"" + std::to_string(Width) + "\" height=\"" +
         std::to_string(Height) + "\" fill=\"#fff\"/>\n" +
         Text(Width / 2, 24, " text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\"",
              title) +
         Text(Width / 2, 44, " text-anchor=\"middle\"", figures);
}

std::string Axes(const FrameColumns& columns, const Scale& scale) {
  std::string grid = "<g stroke=\"#e4e4e4\">\n";
  std::string labels;
  const std::int64_t yStep = TickStep(scale.top);
  for (std::int64_t time = 0; time <= scale.top; time += yStep) {
    const std::string y = scale.Y(time);
    grid += "<line x1=\"" + std::to_string(Left) + "\" x2=\"" + std::to_string(Right) + "\" y1=\"" +
            y + "\" y2=\"" + y + "\"/>\n";
    labels += Text(Left - 6, Decimal(scale.TenthsY(time) + 40, 1), " text-anchor=\"end\"",
                   Short(time, 3));
  }
  const std::int64_t column = columns.ColumnMicroseconds();
  const std::int64_t span = FrameColumns::Count * column;
  const std::int64_t xStep = RoundUp((span + 6) / 7);
  for (std::int64_t time = 0; time <= span; time += xStep) {
    const std::string x = Decimal(Left * 10 + RoundedQuotient(time * 10, column), 1);
    grid += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + std::to_string(Top) + "\" y2=\"" +
            std::to_string(Bottom) + "\"/>\n";
    labels += "<text x=\"" + x + "\" y=\"" + std::to_string(Bottom + 18) +
              "\" text-anchor=\"middle\">" + Short(time, 6) + "</text>\n";
  }
  return grid + "</g>\n" + labels +
         Text(Left + PlotWidth / 2, Bottom + 40, " text-anchor=\"middle\"",
              "time into the run (s), each pass where it began") +
         Text(0, "0",
              " transform=\"translate(18 " + std::to_string(Top + PlotHeight / 2) +
                  ") rotate(-90)\" text-anchor=\"middle\"",
              "pass time (ms)");
}

// The passes in the picture's own pixels, so that every viewer draws their lines one pixel
// thick: the fastest and the slowest pass of each column at the column's middle, one point
// when they are the same. Each y is exact, so a pass's time reads back from the picture.
std::string Passes(const FrameColumns& columns, const FrameTimes& times, const Scale& scale) {
  std::string points;
  for (const FrameColumns::Column& column : columns.Columns()) {
    const std::string x = Decimal(Left * 10 + 5 + std::int64_t{column.index} * 10, 1);
    points += x + "," + scale.ExactY(column.fastest) + " ";
    if (column.slowest != column.fastest) {
      points += x + "," + scale.ExactY(column.slowest) + " ";
    }
  }
  if (!points.empty()) {
    points.pop_back();
  }
  std::string lines;
  for (const auto& [fraction, colour] : {std::pair{0.5, "#2e9a3e"}, std::pair{0.99, "#d9822b"}}) {
    const std::string y = scale.ExactY(times.QuantileMicroseconds(fraction));
    lines += "<line x1=\"" + std::to_string(Left) + "\" x2=\"" + std::to_string(Right) +
             "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"" + colour + "\"/>\n";
  }
  return "<clipPath id=\"frame-plot-area\"><rect x=\"" + std::to_string(Left) + "\" y=\"" +
         std::to_string(Top) + "\" width=\"" + std::to_string(PlotWidth) + "\" height=\"" +
         std::to_string(PlotHeight) +
         "\"/></clipPath>\n<g clip-path=\"url(#frame-plot-area)\" stroke-width=\"1\">\n"
         "<polyline id=\"passes\" data-column-microseconds=\"" +
         std::to_string(columns.ColumnMicroseconds()) + "\" data-top-microseconds=\"" +
         std::to_string(scale.top) + "\" fill=\"none\" stroke=\"#2468b4\" points=\"" + points +
         "\"/>\n" + lines + "</g>\n";
}

// The quantiles named at the plot's right end, above their lines (the median below its own
// when the two are too close for both), and the worst pass ringed, at the top when it is cut
// there.
std::string Marks(const FrameColumns& columns, const FrameTimes& times, const Scale& scale) {
  const std::int64_t medianY = scale.TenthsY(times.QuantileMicroseconds(0.5));
  const std::int64_t p99Y = scale.TenthsY(times.QuantileMicroseconds(0.99));
  const std::int64_t medianLabelY = medianY - p99Y < 160 ? medianY + 140 : medianY - 40;
  std::string marks =
      Text(Right - 4, Decimal(medianLabelY, 1),
           std::string(Halo) + " text-anchor=\"end\" fill=\"#2e9a3e\"", "median") +
      Text(Right - 4, Decimal(p99Y - 40, 1),
           std::string(Halo) + " text-anchor=\"end\" fill=\"#d9822b\"", "99th percentile");
  if (times.Count() == 0) {
    return marks;
  }
  const std::int64_t column = columns.WorstStartMicroseconds() / columns.ColumnMicroseconds();
  const std::int64_t x = Left * 10 + 5 + column * 10;
  const std::int64_t y = scale.TenthsY(columns.WorstMicroseconds());
  const bool onTheRight = column < FrameColumns::Count / 2;
  const std::int64_t labelY = y - 60 < (Top + 12) * 10 ? y + 160 : y - 60;
  marks += "<circle cx=\"" + Decimal(x, 1) + "\" cy=\"" + Decimal(y, 1) +
           "\" r=\"5\" fill=\"none\" stroke=\"#c62828\" stroke-width=\"1.5\"/>\n";
  marks += "<text" + std::string(Halo) + " x=\"" + Decimal(x + (onTheRight ? 80 : -80), 1) +
           "\" y=\"" + Decimal(labelY, 1) + "\" text-anchor=\"" + (onTheRight ? "start" : "end") +
           "\" fill=\"#c62828\">worst " + Milliseconds(columns.WorstMicroseconds()) + " ms at " +
           Milliseconds(RoundedQuotient(columns.WorstStartMicroseconds(), 1'000)) + " s</text>\n";
  return marks;
}

}  // namespace

std::string FramePlotSvg(const FrameColumns& columns, const FrameTimes& times,
                         std::string_view title, std::int64_t clockStepMicroseconds) {
  const Scale scale = ScaleOf(times);
  return Header(title, columns, times, clockStepMicroseconds) + Axes(columns, scale) +
         Passes(columns, times, scale) + Marks(columns, times, scale) + "<rect x=\"" +
         std::to_string(Left) + "\" y=\"" + std::to_string(Top) + "\" width=\"" +
         std::to_string(PlotWidth) + "\" height=\"" + std::to_string(PlotHeight) +
         "\" fill=\"none\" stroke=\"#888\"/>\n</svg>\n";
}
