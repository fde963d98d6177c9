// libFuzzer target: any bytes either decode to a well-formed picture or end in a DecodeError
// that says why.
#include "bmp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool WellFormed(const bmp::Image& image) {
  const bool sides = image.width >= 1 && image.width <= bmp::MaxSide && image.height >= 1 &&
                     image.height <= bmp::MaxSide;
  return sides && static_cast<std::size_t>(image.width) * image.height == image.pixels.size() &&
         std::ranges::all_of(image.pixels, [](std::uint32_t pixel) { return pixel >> 24 == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    if (!WellFormed(bmp::Decode({data, size}))) {
      std::abort();
    }
  } catch (const bmp::DecodeError& error) {
    if (error.what()[0] == '\0') {
      std::abort();
    }
  }
  return 0;
}
