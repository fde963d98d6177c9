// What the backend asks of its page, in JavaScript of our own (web_library.js): the viewport,
// the canvas, the address, and the page's own messages over the game.
#pragma once

#include <cstdint>

extern "C" {

// The browser window's inner size in device pixels: exact once the page has been laid out,
// the CSS size times the ratio, rounded, before.
std::int32_t quorvel_viewport_width();
std::int32_t quorvel_viewport_height();

// The scale S the canvas is shown at: ?scale=N, else the device pixel ratio rounded down,
// at least 1; 1 where the canvas cannot fall on whole device pixels at S.
std::int32_t quorvel_display_scale();

// Device pixels per CSS pixel.
double quorvel_device_pixel_ratio();

// A count that moves on whenever the viewport's size, the ratio or the scale changed.
std::int32_t quorvel_layout_serial();

// Shows a `width` x `height` frame of RGBA pixels, row after row, at `scale` device pixels
// per game pixel across and down. A frame of another size than the viewport's at `scale` (a
// timed demo, a demo file) is shown whole at the largest scale up to `scale` at which it
// fits, else at `scale`, cropped from the top left, moved only as far as keeps the ball's
// view in sight; never stretched. Returns the scale it is shown at.
std::int32_t quorvel_put_frame(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                               std::int32_t scale);

// The value of the address's query parameter `name` written into `out` (at most `size`
// bytes with the final NUL); returns its length, -1 when there is no such parameter, -2 when
// it does not fit.
std::int32_t quorvel_query_value(const char* name, char* out, std::int32_t size);

// The demo file the person picked on the page, kept in the tab's storage: written into `out`
// when it fits `size` bytes with the final NUL; returns its length in bytes either way, or -1
// when no file was picked.
std::int32_t quorvel_picked_demo(char* out, std::int32_t size);

// The page says the game cannot start, and why, over the canvas and in the console.
void quorvel_show_fatal(const char* message);

// The page says that what its address asks for cannot be played, and why (a shipped demo
// unknown, a demo file that is not a script), and offers a normal game instead.
void quorvel_show_refused(const char* message);

// The page offers a file the game wrote (a recorded session, a trace) for download.
void quorvel_offer_file(const char* name, const char* text);

// The page says that a file the game was to offer could not be written or read back, and why.
void quorvel_show_file_failure(const char* message);

// The page says the game has ended and offers to start it again.
void quorvel_show_ended();

// The page draws the touch stick over the canvas, in CSS pixels from the canvas's corner: a
// ring of `radius` centred where the thumb landed, and a knob towards where it is now.
void quorvel_show_stick(float centreX, float centreY, float thumbX, float thumbY, float radius);

// The page takes the stick away: no thumb holds it.
void quorvel_hide_stick();

// The first connected pad, read through the Gamepad API into `out`: the left stick's two
// axes, the right stick's horizontal axis, then 1 or 0 for the d-pad's up, down, left and
// right and for Back, as the standard mapping places them. Returns 1, or 0 when no pad is
// connected or the page may not read pads (`out` is then left alone).
std::int32_t quorvel_read_pad(float* out);
}
