// Generates the program's icons from the ball the game draws: images/Player.bmp where
// images/Player_Mask.bmp is black, transparent where it is white.
//   make_icon IMAGES_FOLDER FILE.ico         the Windows icon, 32 x 32; committed, so after
//                                            changing either picture rerun from the
//                                            repository root:
//     build/make_icon images src/backends/win32/quorvel.ico
//   make_icon IMAGES_FOLDER FILE.png [SIDE]  a PNG for the desktop's icon theme, the ball
//                                            scaled by whole pixels to SIDE (a multiple of
//                                            32; 32 unless given); the build makes these
// The same pictures give the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bmp.h"
#include "png_encode.h"
#include "write_file.h"

namespace {

constexpr std::int32_t IconSide = 32;  // pixels; Windows scales it for other sizes
constexpr std::uint32_t MaskBlack = 0x000000;

class Writer {
 public:
  void U8(std::uint32_t value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
  void U16(std::uint32_t value) {
    U8(value & 0xFF);
    U8(value >> 8);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }

  std::vector<std::uint8_t> bytes;
};

// Whether the ball covers pixel (x, y): the mask is black there.
bool Opaque(const bmp::Image& mask, std::int32_t x, std::int32_t y) {
  return mask.pixels[static_cast<std::size_t>(y * mask.width + x)] == MaskBlack;
}

// One 32 x 32 image in the icon's BMP form: a header of twice the height (colour rows, then
// the AND mask's), 32-bit colour rows bottom first with the alpha in the top byte, and a
// 1-bit AND mask, also bottom first, 1 where the desktop shows through.
std::vector<std::uint8_t> IconImage(const bmp::Image& ball, const bmp::Image& mask) {
  constexpr std::uint32_t MaskRowBytes = IconSide / 8;
  Writer out;
  out.U32(40);
  out.U32(IconSide);
  out.U32(2 * IconSide);
  out.U16(1);
  out.U16(32);
  out.U32(0);
  out.U32(IconSide * IconSide * 4 + IconSide * MaskRowBytes);
  for (int i = 0; i < 4; ++i) {
    out.U32(0);
  }
  for (std::int32_t y = IconSide - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < IconSide; ++x) {
      const std::uint32_t rgb = ball.pixels[static_cast<std::size_t>(y * ball.width + x)];
      out.U32(Opaque(mask, x, y) ? 0xFF000000u | rgb : 0u);
    }
  }
  for (std::int32_t y = IconSide - 1; y >= 0; --y) {
    std::uint32_t bits = 0;
    for (std::int32_t x = 0; x < IconSide; ++x) {
      bits = bits << 1 | (Opaque(mask, x, y) ? 0u : 1u);
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.U8((bits >> shift) & 0xFF);
    }
  }
  return out.bytes;
}

// An icon file holding one image.
std::vector<std::uint8_t> IconFile(const std::vector<std::uint8_t>& image) {
  constexpr std::uint32_t HeaderBytes = 6 + 16;
  Writer out;
  out.U16(0);  // reserved
  out.U16(1);  // an icon, not a cursor
  out.U16(1);  // images
  out.U8(IconSide);
  out.U8(IconSide);
  out.U8(0);  // no palette
  out.U8(0);
  out.U16(1);   // planes
  out.U16(32);  // bits per pixel
  out.U32(static_cast<std::uint32_t>(image.size()));
  out.U32(HeaderBytes);
  out.bytes.insert(out.bytes.end(), image.begin(), image.end());
  return out.bytes;
}

// The ball scaled up `scale` times, each pixel a square, transparent off the ball.
png::RgbaImage ScaledBall(const bmp::Image& ball, const bmp::Image& mask, std::int32_t scale) {
  const std::int32_t side = IconSide * scale;
  png::RgbaImage image{.width = side, .height = side, .pixels = {}};
  image.pixels.reserve(static_cast<std::size_t>(side) * side);
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const std::int32_t bx = x / scale;
      const std::int32_t by = y / scale;
      const std::uint32_t rgb = ball.pixels[static_cast<std::size_t>(by * ball.width + bx)];
      image.pixels.push_back(Opaque(mask, bx, by) ? 0xFF000000u | rgb : 0u);
    }
  }
  return image;
}

std::optional<bmp::Image> ReadPicture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "make_icon: cannot read " << path.string() << ": " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  try {
    bmp::Image image = bmp::Decode(bytes);
    if (image.width < IconSide || image.height < IconSide) {
      std::cerr << "make_icon: " << path.string() << " is smaller than " << IconSide << " x "
                << IconSide << '\n';
      return std::nullopt;
    }
    return image;
  } catch (const bmp::DecodeError& error) {
    std::cerr << "make_icon: " << path.string() << ": " << error.what() << '\n';
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: make_icon IMAGES_FOLDER FILE.ico | FILE.png [SIDE]\n";
  if (argc < 3 || argc > 4) {
    std::cerr << usage;
    return 2;
  }
  const std::filesystem::path images = argv[1];
  const std::filesystem::path output = argv[2];
  const bool isPng = output.extension() == ".png";
  const std::int32_t side = argc == 4 ? std::atoi(argv[3]) : IconSide;
  if ((!isPng && (output.extension() != ".ico" || argc == 4)) || side < IconSide ||
      side % IconSide != 0) {
    std::cerr << usage << "SIDE is a multiple of " << IconSide << '\n';
    return 2;
  }
  const std::optional<bmp::Image> ball = ReadPicture(images / "Player.bmp");
  const std::optional<bmp::Image> mask = ReadPicture(images / "Player_Mask.bmp");
  if (!ball || !mask) {
    return 1;
  }
  const std::vector<std::uint8_t> bytes =
      isPng ? png::Encode(ScaledBall(*ball, *mask, side / IconSide))
            : IconFile(IconImage(*ball, *mask));
  return WriteFile("make_icon", output, bytes) ? 0 : 1;
}
