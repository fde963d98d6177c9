// BMP bytes to pixels. Every size the file declares is checked against the bytes it really
// has before anything is allocated or read, so a corrupt file ends in a DecodeError.
//
// Choices a reader has to make, made here:
// - An n-bit mask channel v becomes (v * 255 + (2^n - 1) / 2) / (2^n - 1): the nearest 8-bit
//   value, so 5-bit 31 and 8-bit 255 are both white and 8-bit channels pass unchanged.
// - Alpha masks and the spare byte of 32-bit pixels are ignored: pictures are opaque.
// - A palette index past the palette is refused; so are pixel data and palettes that do not
//   fit in the file. Only the last row's padding may be missing.
// - The file size, the image size and the densities are informational: mainstream readers,
//   Pillow among them, ignore them, and so does this decoder. An RLE stream ends with its
//   end-of-bitmap marker or the file, whichever comes first, so its image size is not needed
//   either.
// - Pixels an RLE stream skips stay black (0x000000), not palette colour 0.
#include "bmp.h"

#include "bmp_internal.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

namespace bmp {
namespace {

using internal::PaletteColour;

constexpr std::size_t FileHeaderBytes = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;  // OS/2 1.x: 16-bit sides, 3-byte palette entries
constexpr std::uint32_t InfoHeaderBytes = 40;
constexpr std::uint32_t V2HeaderBytes = 52;  // info + red, green and blue masks
constexpr std::uint32_t V3HeaderBytes = 56;  // V2 + alpha mask
constexpr std::uint32_t V4HeaderBytes = 108;
constexpr std::uint32_t V5HeaderBytes = 124;
constexpr std::uint32_t Os2MinHeaderBytes = 16;  // OS/2 2.x may cut its 64-byte header short
constexpr std::uint32_t Os2MaxHeaderBytes = 64;

// Compression numbers as stored. OS/2 2.x headers give 3 and 4 other meanings.
constexpr std::uint32_t CompressNone = 0;
constexpr std::uint32_t CompressRle8 = 1;
constexpr std::uint32_t CompressRle4 = 2;
constexpr std::uint32_t CompressBitFields = 3;
constexpr std::uint32_t CompressJpeg = 4;
constexpr std::uint32_t CompressPng = 5;
constexpr std::uint32_t CompressAlphaBitFields = 6;
constexpr std::uint32_t Os2CompressHuffman = 3;
constexpr std::uint32_t Os2CompressRle24 = 4;

enum class HeaderKind { Core, Os2, Windows };

enum class Encoding { Indexed, Rle4, Rle8, Rgb24, Masked };

struct Header {
  HeaderKind kind = HeaderKind::Windows;  // which family of info header the file has
  std::uint32_t headerBytes = 0;          // size of the info header
  std::uint32_t pixelOffset = 0;          // where the pixel data starts in the file
  std::int64_t width = 0;                 // pixels in a row, as stored
  std::int64_t height = 0;                // rows, as stored; negative when rows run top-down
  std::uint16_t planes = 0;               // always 1 in a valid file
  std::uint16_t bits = 0;                 // bits per pixel
  std::uint32_t compression = 0;          // as stored; 0 when the header has no such field
  std::uint32_t coloursUsed = 0;          // palette entries; 0 means all the bit count allows
};

// One colour channel of a masked pixel.
struct Channel {
  std::uint32_t mask = 0;   // the channel's bits within the pixel
  int shift = 0;            // position of the mask's lowest bit
  std::uint64_t range = 1;  // largest value of the channel: 2^(bits in mask) - 1
};

struct Channels {
  Channel red;    // bits of red in the pixel
  Channel green;  // bits of green in the pixel
  Channel blue;   // bits of blue in the pixel
};

std::string Hex(std::uint32_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += digits[(value >> shift) & 0xF];
  }
  return text;
}

void Need(std::span<const std::uint8_t> data, std::size_t offset, std::size_t bytes) {
  if (offset > data.size() || data.size() - offset < bytes) {
    throw DecodeError("the file ends inside its header");
  }
}

std::uint16_t U16(std::span<const std::uint8_t> data, std::size_t offset) {
  Need(data, offset, 2);
  return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> data, std::size_t offset) {
  Need(data, offset, 4);
  return static_cast<std::uint32_t>(U16(data, offset)) |
         static_cast<std::uint32_t>(U16(data, offset + 2)) << 16;
}

std::int32_t I32(std::span<const std::uint8_t> data, std::size_t offset) {
  return static_cast<std::int32_t>(U32(data, offset));
}

HeaderKind KindOfHeader(std::uint32_t headerBytes) {
  switch (headerBytes) {
    case CoreHeaderBytes:
      return HeaderKind::Core;
    case InfoHeaderBytes:
    case V2HeaderBytes:
    case V3HeaderBytes:
    case V4HeaderBytes:
    case V5HeaderBytes:
      return HeaderKind::Windows;
    default:
      break;
  }
  if (headerBytes >= Os2MinHeaderBytes && headerBytes <= Os2MaxHeaderBytes &&
      headerBytes % 2 == 0) {
    return HeaderKind::Os2;
  }
  throw DecodeError("unknown header size " + std::to_string(headerBytes));
}

// Reads the file header and the info header. A shortened OS/2 2.x header leaves its missing
// fields 0, which is what they mean.
Header ReadHeader(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
    throw DecodeError("not a BMP file (it does not start with \"BM\")");
  }
  Header header;
  header.pixelOffset = U32(data, 10);
  header.headerBytes = U32(data, FileHeaderBytes);
  header.kind = KindOfHeader(header.headerBytes);
  Need(data, FileHeaderBytes, header.headerBytes);
  const std::size_t at = FileHeaderBytes + 4;
  if (header.kind == HeaderKind::Core) {
    header.width = U16(data, at);
    header.height = U16(data, at + 2);
    header.planes = U16(data, at + 4);
    header.bits = U16(data, at + 6);
    return header;
  }
  header.width = I32(data, at);
  header.height = I32(data, at + 4);
  header.planes = U16(data, at + 8);
  header.bits = U16(data, at + 10);
  const auto optionalU32 = [&](std::size_t field) {
    return field + 4 <= FileHeaderBytes + header.headerBytes ? U32(data, field) : 0;
  };
  header.compression = optionalU32(at + 12);
  // The image size and the two densities between these fields are informational: not read.
  header.coloursUsed = optionalU32(at + 28);
  return header;
}

void CheckSides(const Header& header) {
  if (header.width == 0) {
    throw DecodeError("width 0");
  }
  if (header.width < 0) {
    throw DecodeError("negative width " + std::to_string(header.width));
  }
  if (header.height == 0) {
    throw DecodeError("height 0");
  }
  const std::int64_t rows = header.height < 0 ? -header.height : header.height;
  if (header.width > MaxSide || rows > MaxSide) {
    throw DecodeError(std::to_string(header.width) + " x " + std::to_string(rows) +
                      " pixels is larger than the largest allowed side, " +
                      std::to_string(MaxSide));
  }
  if (header.planes != 1) {
    throw DecodeError(std::to_string(header.planes) + " planes (a BMP file has 1)");
  }
}

bool IsPaletteBitCount(std::uint16_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

Encoding UncompressedEncoding(std::uint16_t bits) {
  if (IsPaletteBitCount(bits)) {
    return Encoding::Indexed;
  }
  if (bits == 24) {
    return Encoding::Rgb24;
  }
  if (bits == 16 || bits == 32) {
    return Encoding::Masked;
  }
  throw DecodeError("unsupported bit count " + std::to_string(bits));
}

Encoding ChooseEncoding(const Header& header) {
  const std::uint32_t compression = header.compression;
  const std::uint16_t bits = header.bits;
  if (header.kind == HeaderKind::Os2 && compression == Os2CompressHuffman) {
    throw DecodeError("OS/2 Huffman compression is not supported");
  }
  if (header.kind == HeaderKind::Os2 && compression == Os2CompressRle24) {
    throw DecodeError("OS/2 24-bit RLE compression is not supported");
  }
  switch (compression) {
    case CompressNone:
      return UncompressedEncoding(bits);
    case CompressRle8:
      if (bits != 8) {
        throw DecodeError("RLE8 compression needs 8 bits per pixel, not " + std::to_string(bits));
      }
      return Encoding::Rle8;
    case CompressRle4:
      if (bits != 4) {
        throw DecodeError("RLE4 compression needs 4 bits per pixel, not " + std::to_string(bits));
      }
      return Encoding::Rle4;
    case CompressBitFields:
    case CompressAlphaBitFields:
      if (bits != 16 && bits != 32) {
        throw DecodeError("bit-field masks need 16 or 32 bits per pixel, not " +
                          std::to_string(bits));
      }
      return Encoding::Masked;
    case CompressJpeg:
      throw DecodeError("embedded JPEG pictures are not supported");
    case CompressPng:
      throw DecodeError("embedded PNG pictures are not supported");
    default:
      throw DecodeError("unknown compression " + std::to_string(compression));
  }
}

bool HasMasks(const Header& header) {
  return header.kind == HeaderKind::Windows &&
         (header.compression == CompressBitFields || header.compression == CompressAlphaBitFields);
}

// A 40-byte header keeps its masks right after it; larger Windows headers hold them inside.
std::size_t MaskBytesAfterHeader(const Header& header) {
  if (!HasMasks(header) || header.headerBytes != InfoHeaderBytes) {
    return 0;
  }
  return header.compression == CompressAlphaBitFields ? 16 : 12;
}

Channel MakeChannel(std::uint32_t mask, std::string_view name, std::uint16_t bits) {
  if (mask == 0) {
    throw DecodeError("the " + std::string(name) + " mask is empty");
  }
  if (bits < 32 && mask >> bits != 0) {
    throw DecodeError("the " + std::string(name) + " mask " + Hex(mask) + " is wider than a " +
                      std::to_string(bits) + "-bit pixel");
  }
  const int shift = std::countr_zero(mask);
  const std::uint32_t valueBits = mask >> shift;
  if ((valueBits & (valueBits + 1)) != 0) {
    throw DecodeError("the " + std::string(name) + " mask " + Hex(mask) +
                      " is not one run of bits");
  }
  return {mask, shift, valueBits};
}

Channels ReadChannels(std::span<const std::uint8_t> data, const Header& header) {
  std::uint32_t red = 0x7C00;  // 5-5-5, the 16-bit default
  std::uint32_t green = 0x03E0;
  std::uint32_t blue = 0x001F;
  if (HasMasks(header)) {
    const std::size_t at = FileHeaderBytes + InfoHeaderBytes;
    red = U32(data, at);
    green = U32(data, at + 4);
    blue = U32(data, at + 8);
  } else if (header.bits == 32) {
    red = 0x00FF0000;
    green = 0x0000FF00;
    blue = 0x000000FF;
  }
  if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
    throw DecodeError("the colour masks " + Hex(red) + ", " + Hex(green) + ", " + Hex(blue) +
                      " overlap");
  }
  return {MakeChannel(red, "red", header.bits), MakeChannel(green, "green", header.bits),
          MakeChannel(blue, "blue", header.bits)};
}

std::uint32_t Scale(const Channel& channel, std::uint32_t pixel) {
  const std::uint64_t value = (pixel & channel.mask) >> channel.shift;
  return static_cast<std::uint32_t>((value * 255 + channel.range / 2) / channel.range);
}

// A palette size the header states must fit in the file. The colours used are those that also
// lie before the pixel data, at most 2^bits of them: OS/2 writers shorten palettes that way.
std::vector<std::uint32_t> ReadPalette(std::span<const std::uint8_t> data, const Header& header,
                                       std::size_t paletteOffset, Encoding encoding) {
  const std::uint64_t full = IsPaletteBitCount(header.bits) ? std::uint64_t{1} << header.bits : 0;
  const std::size_t entryBytes = header.kind == HeaderKind::Core ? 3 : 4;
  const std::uint64_t stated = header.coloursUsed;  // 0 in core headers, which have no field
  if (stated * entryBytes > data.size() - paletteOffset) {
    throw DecodeError("the palette of " + std::to_string(stated) +
                      " colours does not fit in the file");
  }
  if (encoding != Encoding::Indexed && encoding != Encoding::Rle4 && encoding != Encoding::Rle8) {
    return {};
  }
  const std::uint64_t beforePixels = (header.pixelOffset - paletteOffset) / entryBytes;
  const std::uint64_t count = std::min({stated == 0 ? full : stated, full, beforePixels});
  std::vector<std::uint32_t> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = paletteOffset + i * entryBytes;
    palette[i] = static_cast<std::uint32_t>(data[at + 2]) << 16 |
                 static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at];
  }
  return palette;
}

// The pixel data must start after the headers and inside the file.
void CheckPixelOffset(const Header& header, std::size_t actualBytes, std::size_t paletteOffset) {
  if (header.pixelOffset < paletteOffset) {
    throw DecodeError("the pixel data offset " + std::to_string(header.pixelOffset) +
                      " points inside the header");
  }
  if (header.pixelOffset > actualBytes) {
    throw DecodeError("the pixel data offset " + std::to_string(header.pixelOffset) +
                      " is past the end of the file");
  }
}

std::uint32_t IndexAt(std::span<const std::uint8_t> row, std::int64_t x, std::uint16_t bits) {
  const std::int64_t bit = x * bits;
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

std::uint32_t ColourAt(std::span<const std::uint8_t> row, std::int64_t x, std::uint16_t bits,
                       Encoding encoding, std::span<const std::uint32_t> palette,
                       const Channels& channels) {
  if (encoding == Encoding::Indexed) {
    return PaletteColour(palette, IndexAt(row, x, bits));
  }
  const std::size_t at = x * (bits / 8);
  if (encoding == Encoding::Rgb24) {
    return static_cast<std::uint32_t>(row[at + 2]) << 16 |
           static_cast<std::uint32_t>(row[at + 1]) << 8 | row[at];
  }
  std::uint32_t pixel = row[at] | static_cast<std::uint32_t>(row[at + 1]) << 8;
  if (bits == 32) {
    pixel |= static_cast<std::uint32_t>(row[at + 2]) << 16 | static_cast<std::uint32_t>(row[at + 3])
                                                                 << 24;
  }
  return Scale(channels.red, pixel) << 16 | Scale(channels.green, pixel) << 8 |
         Scale(channels.blue, pixel);
}

// Where each stored row lies in the pixel data.
struct RowLayout {
  std::uint64_t stride = 0;  // bytes from one row to the next, padded to 4
  std::uint64_t used = 0;    // bytes that hold a row's pixels
};

RowLayout LayoutRows(std::int64_t width, std::uint16_t bits) {
  const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bits;
  return {(rowBits + 31) / 32 * 4, (rowBits + 7) / 8};
}

// Only the last row's padding may be missing: some writers drop it.
void CheckRowsFit(const RowLayout& layout, std::int64_t rows, std::size_t available) {
  if ((rows - 1) * layout.stride + layout.used > available) {
    throw DecodeError("the pixel data ends before the last row");
  }
}

// Uncompressed rows, which CheckRowsFit has found present.
void DecodeRows(std::span<const std::uint8_t> pixelData, const RowLayout& layout,
                const Header& header, Encoding encoding, std::span<const std::uint32_t> palette,
                const Channels& channels, Image& image) {
  const bool topDown = header.height < 0;
  for (std::int64_t stored = 0; stored < image.height; ++stored) {
    const auto row = pixelData.subspan(stored * layout.stride, layout.used);
    const std::int64_t y = topDown ? stored : image.height - 1 - stored;
    for (std::int64_t x = 0; x < image.width; ++x) {
      image.pixels[y * image.width + x] =
          ColourAt(row, x, header.bits, encoding, palette, channels);
    }
  }
}

}  // namespace

Image Decode(std::span<const std::uint8_t> data) {
  const Header header = ReadHeader(data);
  CheckSides(header);
  const Encoding encoding = ChooseEncoding(header);
  const bool compressed = encoding == Encoding::Rle4 || encoding == Encoding::Rle8;
  if (compressed && header.height < 0) {
    throw DecodeError("compressed pixel data cannot run top-down");
  }
  const std::size_t paletteOffset =
      FileHeaderBytes + header.headerBytes + MaskBytesAfterHeader(header);
  if (paletteOffset > data.size()) {
    throw DecodeError("the colour masks do not fit in the file");
  }
  CheckPixelOffset(header, data.size(), paletteOffset);
  const Channels channels = encoding == Encoding::Masked ? ReadChannels(data, header) : Channels{};
  const std::vector<std::uint32_t> palette = ReadPalette(data, header, paletteOffset, encoding);
  const auto pixelData = data.subspan(header.pixelOffset);

  Image image;
  image.width = static_cast<std::int32_t>(header.width);
  image.height = static_cast<std::int32_t>(header.height < 0 ? -header.height : header.height);
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  if (compressed) {
    image.pixels.assign(pixelCount, 0);
    const auto kind =
        encoding == Encoding::Rle4 ? internal::RleKind::FourBit : internal::RleKind::EightBit;
    internal::DecodeRle(pixelData, kind, palette, image);
  } else {
    const RowLayout layout = LayoutRows(image.width, header.bits);
    // Before the pixels are allocated, so a short file cannot ask for a large picture.
    CheckRowsFit(layout, image.height, pixelData.size());
    image.pixels.assign(pixelCount, 0);
    DecodeRows(pixelData, layout, header, encoding, palette, channels, image);
  }
  return image;
}

}  // namespace bmp
