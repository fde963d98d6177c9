// The plot of a timed run as an SVG picture: each pass's time against the time into the run
// when it began, the median and the 99th percentile as lines, the worst pass marked, and a
// title. Numbers are written from whole microseconds by integer arithmetic alone, so that the
// same run gives the same bytes on every system.
#pragma once

#include <string>
#include <string_view>

#include "frame_columns.h"
#include "frame_times.h"

// `title` names the run (the demo, the backend, the drawing area's size, the scale, the
// version); `columns` and `times` hold the same passes. A clock that moves in steps coarser
// than the figures' microsecond (a browser's, coarsened against timing attacks) is named by
// its step, `clockStepMicroseconds`; 0 names none.
std::string FramePlotSvg(const FrameColumns& columns, const FrameTimes& times,
                         std::string_view title, std::int64_t clockStepMicroseconds);
