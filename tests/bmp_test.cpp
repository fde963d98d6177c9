// The BMP decoder: every variant it reads, every kind of file it refuses, and the bmpsuite
// conformance files (tests/bmpsuite).
#include "bmp.h"

#include "bmp_variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bmp_builder {

void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.name;
}

}  // namespace bmp_builder

namespace {

namespace fs = std::filesystem;
using bmp_builder::Build;
using bmp_builder::FileLayout;
using Bytes = std::vector<std::uint8_t>;

// Where the fields of a file with an info header lie.
constexpr std::size_t FileSizeAt = 2;
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t HeaderSizeAt = 14;
constexpr std::size_t WidthAt = 18;
constexpr std::size_t HeightAt = 22;
constexpr std::size_t PlanesAt = 26;
constexpr std::size_t BitsAt = 28;
constexpr std::size_t CompressionAt = 30;
constexpr std::size_t ImageSizeAt = 34;
constexpr std::size_t XDensityAt = 38;
constexpr std::size_t YDensityAt = 42;
constexpr std::size_t ColoursUsedAt = 46;
constexpr std::size_t RedMaskAt = 54;
constexpr std::size_t GreenMaskAt = 58;
constexpr std::size_t BlueMaskAt = 62;

std::string TestName(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// Shortens a file; its declared sizes are left as they were, as a cut-off download leaves them.
void CutTo(Bytes& bytes, std::size_t size) {
  bytes.resize(size);
}

void CutPixels(Bytes& bytes, std::size_t cut) {
  CutTo(bytes, bytes.size() - cut);
}

FileLayout VariantSpec(const std::string& name) {
  for (const auto& variant : bmp_builder::Variants()) {
    if (variant.name == name) {
      return variant.layout;
    }
  }
  throw std::invalid_argument("no variant " + name);
}

// ---- Every variant decodes to its picture.

class BmpVariantTest : public testing::TestWithParam<bmp_builder::Variant> {};

TEST_P(BmpVariantTest, DecodesToItsPicture) {
  const bmp::Image image = bmp::Decode(Build(GetParam().layout));
  EXPECT_EQ(image.width, bmp_builder::VariantWidth);
  EXPECT_EQ(image.height, bmp_builder::VariantHeight);
  EXPECT_EQ(image.pixels, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpVariantTest, testing::ValuesIn(bmp_builder::Variants()),
                         [](const auto& info) { return TestName(info.param.name); });

TEST(BmpDecode, AcceptsALastRowWithoutItsPadding) {
  Bytes bytes = Build(VariantSpec("info-8"));  // rows of 5 pixels padded to 8 bytes
  const bmp::Image whole = bmp::Decode(bytes);
  CutPixels(bytes, 3);
  EXPECT_EQ(bmp::Decode(bytes).pixels, whole.pixels);
}

TEST(BmpDecode, IgnoresThePaletteOfADirectColourFile) {
  FileLayout layout = VariantSpec("info-24");
  layout.palette = {0x123456, 0x654321};
  layout.colours_used = 2;
  EXPECT_EQ(bmp::Decode(Build(layout)).pixels, bmp_builder::PictureColours(8));
}

// ---- Mask channels scale to the nearest 8-bit value.

struct ScaleCase {
  std::string name;        // channel width
  std::uint16_t bits;      // bits per pixel
  std::uint32_t red;       // the red mask; green and blue take two bits outside it
  std::uint32_t value;     // red's value within its mask
  std::uint32_t expected;  // red of the decoded pixel
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.name;
}

class BmpScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(BmpScaleTest, ScalesRedToEightBits) {
  const ScaleCase& c = GetParam();
  const std::uint32_t spare = ~c.red & (c.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu);
  const std::uint32_t green = spare & (0u - spare);  // its lowest bit
  const std::uint32_t blue = (spare ^ green) & (0u - (spare ^ green));
  FileLayout layout;
  layout.bits = c.bits;
  layout.compression = bmp_builder::BitFields;
  layout.masks = {c.red, green, blue, 0};
  layout.masks_after_header = true;
  layout.pixel_data = bmp_builder::PackRows({{c.value << std::countr_zero(c.red)}}, c.bits);
  EXPECT_EQ(bmp::Decode(Build(layout)).pixels.at(0), c.expected << 16);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, BmpScaleTest,
    testing::Values(ScaleCase{"one_bit", 16, 0x8000, 1, 255},
                    ScaleCase{"four_bits", 16, 0x0F00, 8, 136},
                    ScaleCase{"five_bits_low", 16, 0x7C00, 1, 8},
                    ScaleCase{"five_bits_middle", 16, 0x7C00, 16, 132},
                    ScaleCase{"five_bits_full", 16, 0x7C00, 31, 255},
                    ScaleCase{"six_bits", 16, 0x07E0, 33, 134},
                    ScaleCase{"eight_bits_unchanged", 32, 0xFF000000, 0x7F, 0x7F},
                    ScaleCase{"ten_bits", 32, 0x3FF00000, 512, 128},
                    ScaleCase{"thirty_bits", 32, 0x3FFFFFFF, 1u << 29, 128},
                    ScaleCase{"thirty_bits_full", 32, 0x3FFFFFFF, 0x3FFFFFFF, 255}),
    [](const auto& info) { return info.param.name; });

// ---- RLE streams, 5 x 3, palette of the cube colours; rows bottom-up. A row's padding runs
// to 8 pixels in both kinds.

struct RleCase {
  std::string name;                // what the stream does
  std::uint16_t bits;              // 4 or 8
  Bytes stream;                    // the compressed pixel data
  std::vector<std::uint32_t> top;  // indices of the top row, or none when `error` is set
  std::string error;               // the reason a bad stream is refused
};

void PrintTo(const RleCase& c, std::ostream* out) {
  *out << c.name;
}

class BmpRleTest : public testing::TestWithParam<RleCase> {};

TEST_P(BmpRleTest, DecodesOrRefuses) {
  const RleCase& c = GetParam();
  FileLayout layout = VariantSpec(c.bits == 8 ? "rle8" : "rle4");
  layout.pixel_data = c.stream;
  const Bytes bytes = Build(layout);
  if (!c.error.empty()) {
    try {
      bmp::Decode(bytes);
      FAIL() << "decoded a bad stream";
    } catch (const bmp::DecodeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
    return;
  }
  const bmp::Image image = bmp::Decode(bytes);
  for (std::size_t x = 0; x < c.top.size(); ++x) {
    EXPECT_EQ(image.pixels.at(x), bmp_builder::CubeColours.at(c.top[x])) << "pixel " << x;
  }
}

const Bytes ThreeRows8 = {5, 1, 0, 0, 5, 2, 0, 0, 5, 3};  // no end-of-line after the last row

INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRleTest,
    testing::Values(
        RleCase{"rle8_rows_complete_without_end_marker", 8, ThreeRows8, {3, 3, 3, 3, 3}, ""},
        RleCase{"rle8_end_of_line_after_last_row",
                8,
                {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0, 0, 1},
                {3, 3, 3, 3, 3},
                ""},
        RleCase{"rle8_early_end_leaves_black", 8, {2, 7, 0, 1}, {0, 0, 0, 0, 0}, ""},
        RleCase{"rle8_delta_to_the_top_row", 8, {0, 2, 1, 2, 3, 5, 0, 1}, {0, 5, 5, 5, 0}, ""},
        RleCase{"rle4_alternating_run", 4, {0, 2, 0, 2, 5, 0x12, 0, 1}, {1, 2, 1, 2, 1}, ""},
        RleCase{"rle4_odd_literal_padded",
                4,
                {0, 2, 0, 2, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
                {1, 2, 3, 4, 5},
                ""},
        RleCase{"rle8_run_into_padding_dropped",
                8,
                {5, 1, 0, 0, 5, 2, 0, 0, 5, 4, 3, 200, 0, 1},
                {4, 4, 4, 4, 4},
                ""},
        RleCase{"rle4_literal_into_padding_dropped",
                4,
                {0, 2, 0, 2, 0, 8, 0x12, 0x34, 0x56, 0x66, 0, 1},
                {1, 2, 3, 4, 5},
                ""},
        RleCase{"rle8_run_past_padding", 8, {9, 1, 0, 1}, {}, "past the end of row 0"},
        RleCase{"rle8_literal_past_padding",
                8,
                {0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
                {},
                "past the end of row 0"},
        RleCase{
            "rle4_run_past_padding", 4, {0, 2, 0, 1, 9, 0x11, 0, 1}, {}, "past the end of row 1"},
        RleCase{"rle8_delta_past_padding",
                8,
                {3, 1, 0, 2, 6, 0, 0, 1},
                {},
                "delta moves past the edge"},
        RleCase{"rle8_delta_past_top", 8, {0, 2, 0, 4, 0, 1}, {}, "delta moves past the edge"},
        RleCase{"rle8_run_after_last_row",
                8,
                {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0, 1, 1, 0, 1},
                {},
                "past the last row"},
        RleCase{"rle8_ends_before_end_marker", 8, {5, 1}, {}, "ends before the end-of-bitmap"},
        RleCase{"rle8_ends_inside_literal", 8, {0, 5, 1, 2}, {}, "ends inside a run"},
        RleCase{"rle4_literal_misses_its_padding",
                4,
                {0, 5, 0x12, 0x34, 0x50},
                {},
                "ends inside a run"},
        RleCase{"rle8_ends_inside_delta", 8, {0, 2, 1}, {}, "ends inside a delta"},
        RleCase{"rle8_colour_past_palette", 8, {1, 8, 0, 1}, {}, "uses colour 8"},
        RleCase{"rle4_colour_past_palette", 4, {1, 0x90, 0, 1}, {}, "uses colour 9"}),
    [](const auto& info) { return info.param.name; });

// ---- Bad files: each is refused with its reason.

using Mutation = std::function<void(Bytes&)>;

Mutation Set32(std::size_t at, std::int64_t value) {
  return [=](Bytes& bytes) { bmp_builder::Put32(bytes, at, static_cast<std::uint32_t>(value)); };
}

Mutation Set16(std::size_t at, std::uint32_t value) {
  return [=](Bytes& bytes) { bmp_builder::Put16(bytes, at, value); };
}

Mutation CutPixelsBy(std::size_t cut) {
  return [=](Bytes& bytes) { CutPixels(bytes, cut); };
}

struct BadCase {
  std::string name;     // the fault
  std::string variant;  // the good file it starts from
  Mutation mutate;      // what breaks it
  std::string reason;   // words the error must contain
};

void PrintTo(const BadCase& c, std::ostream* out) {
  *out << c.name;
}

class BmpBadFileTest : public testing::TestWithParam<BadCase> {};

TEST_P(BmpBadFileTest, IsRefusedWithItsReason) {
  const BadCase& c = GetParam();
  Bytes bytes = Build(VariantSpec(c.variant));
  c.mutate(bytes);
  try {
    bmp::Decode(bytes);
    FAIL() << "decoded a bad file";
  } catch (const bmp::DecodeError& error) {
    EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpBadFileTest,
    testing::Values(
        BadCase{"empty", "info-8", [](Bytes& b) { b.clear(); }, "not a BMP file"},
        BadCase{"wrong_magic", "info-8", [](Bytes& b) { b[1] = 'A'; }, "not a BMP file"},
        BadCase{"file_header_only", "info-8", [](Bytes& b) { CutTo(b, 14); },
                "ends inside its header"},
        BadCase{"header_cut_short", "v5-4", [](Bytes& b) { CutTo(b, 100); },
                "ends inside its header"},
        BadCase{"header_size_0", "info-8", Set32(HeaderSizeAt, 0), "unknown header size 0"},
        BadCase{"header_size_odd", "info-8", Set32(HeaderSizeAt, 41), "unknown header size 41"},
        BadCase{"header_size_66", "info-8", Set32(HeaderSizeAt, 66), "unknown header size 66"},
        BadCase{"header_size_huge", "info-8", Set32(HeaderSizeAt, 0xFFFFFFF0),
                "unknown header size"},
        BadCase{"pixel_offset_past_end", "info-8", Set32(PixelOffsetAt, 111), "past the end"},
        BadCase{"pixel_offset_inside_header", "info-8", Set32(PixelOffsetAt, 50),
                "points inside the header"},
        BadCase{"palette_too_big", "info-8", Set32(ColoursUsedAt, 0x12345678),
                "palette of 305419896 colours does not fit"},
        BadCase{"colour_past_palette", "info-8", Set32(ColoursUsedAt, 3),
                "but the palette has only 3 colours"},
        BadCase{"width_0", "info-8", Set32(WidthAt, 0), "width 0"},
        BadCase{"negative_width", "info-8", Set32(WidthAt, -5), "negative width -5"},
        BadCase{"height_0", "info-8", Set32(HeightAt, 0), "height 0"},
        BadCase{"width_past_max", "info-8", Set32(WidthAt, bmp::MaxSide + 1),
                "larger than the largest allowed side"},
        BadCase{"height_past_max_top_down", "info-8", Set32(HeightAt, -bmp::MaxSide - 1),
                "larger than the largest allowed side"},
        BadCase{"height_most_negative", "info-8",
                Set32(HeightAt, std::numeric_limits<std::int32_t>::min()),
                "larger than the largest allowed side"},
        BadCase{"core_side_past_max", "core-1", Set16(WidthAt, 0xFFFF),
                "larger than the largest allowed side"},
        BadCase{"largest_sides_little_data", "info-32",
                [](Bytes& b) {
                  Set32(WidthAt, bmp::MaxSide)(b);
                  Set32(HeightAt, bmp::MaxSide)(b);
                },
                "ends before the last row"},
        BadCase{"planes_0", "info-8", Set16(PlanesAt, 0), "0 planes"},
        BadCase{"planes_2", "info-8", Set16(PlanesAt, 2), "2 planes"},
        BadCase{"bit_count_0", "info-8", Set16(BitsAt, 0), "unsupported bit count 0"},
        BadCase{"bit_count_3", "info-8", Set16(BitsAt, 3), "unsupported bit count 3"},
        BadCase{"bit_count_64", "info-8", Set16(BitsAt, 64), "unsupported bit count 64"},
        BadCase{"compression_unknown", "info-8", Set32(CompressionAt, 7), "unknown compression 7"},
        BadCase{"compression_jpeg", "info-24", Set32(CompressionAt, 4), "JPEG"},
        BadCase{"compression_png", "info-24", Set32(CompressionAt, 5), "PNG"},
        BadCase{"rle8_with_4_bits", "info-4", Set32(CompressionAt, 1),
                "RLE8 compression needs 8 bits per pixel, not 4"},
        BadCase{"rle4_with_8_bits", "info-8", Set32(CompressionAt, 2),
                "RLE4 compression needs 4 bits per pixel, not 8"},
        BadCase{"rle_top_down", "rle8", Set32(HeightAt, -3), "cannot run top-down"},
        BadCase{"bit_fields_with_24_bits", "info-24", Set32(CompressionAt, 3),
                "bit-field masks need 16 or 32 bits per pixel, not 24"},
        BadCase{"os2_huffman", "os2-64-4", Set32(CompressionAt, 3), "Huffman"},
        BadCase{"os2_rle24", "os2-64-4", Set32(CompressionAt, 4), "24-bit RLE"},
        BadCase{"masks_cut_off", "info-16-565", [](Bytes& b) { CutTo(b, 60); },
                "colour masks do not fit"},
        BadCase{"red_mask_empty", "info-16-565", Set32(RedMaskAt, 0), "red mask is empty"},
        BadCase{"masks_overlap", "info-16-565", Set32(GreenMaskAt, 0x0FE0), "overlap"},
        BadCase{"mask_not_one_run", "info-16-565", Set32(BlueMaskAt, 0x0015),
                "blue mask 0x00000015 is not one run of bits"},
        BadCase{"mask_wider_than_pixel", "info-16-565", Set32(RedMaskAt, 0x1F800),
                "wider than a 16-bit pixel"},
        BadCase{"pixel_data_cut", "info-8", CutPixelsBy(4), "pixel data ends before the last row"},
        BadCase{"pixel_data_missing", "info-24", CutPixelsBy(48),
                "pixel data ends before the last row"}),
    [](const auto& info) { return info.param.name; });

// ---- Informational fields: a wrong file size, image size or density changes nothing.

struct SlipCase {
  std::string name;     // the slip
  std::string variant;  // the good file it starts from
  Mutation mutate;      // what slips
};

void PrintTo(const SlipCase& c, std::ostream* out) {
  *out << c.name;
}

class BmpSlipTest : public testing::TestWithParam<SlipCase> {};

TEST_P(BmpSlipTest, ShowsThePicture) {
  const SlipCase& c = GetParam();
  Bytes bytes = Build(VariantSpec(c.variant));
  const bmp::Image honest = bmp::Decode(bytes);
  c.mutate(bytes);
  const bmp::Image slipped = bmp::Decode(bytes);
  EXPECT_EQ(slipped.width, honest.width);
  EXPECT_EQ(slipped.height, honest.height);
  EXPECT_EQ(slipped.pixels, honest.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BmpSlipTest,
    testing::Values(SlipCase{"file_size_2_over", "info-24",
                             [](Bytes& b) { Set32(FileSizeAt, b.size() + 2)(b); }},
                    SlipCase{"file_size_largest", "v5-4", Set32(FileSizeAt, 0xFFFFFFFF)},
                    SlipCase{"file_size_0", "core-1", Set32(FileSizeAt, 0)},
                    SlipCase{"file_size_short", "info-8", Set32(FileSizeAt, 60)},
                    SlipCase{"image_size_largest", "info-24", Set32(ImageSizeAt, 0xFFFFFFFF)},
                    SlipCase{"image_size_short", "info-16-565", Set32(ImageSizeAt, 1)},
                    SlipCase{"rle8_image_size_past_the_end", "rle8",
                             Set32(ImageSizeAt, 0x7FFFFFFF)},
                    SlipCase{"rle8_image_size_short", "rle8", Set32(ImageSizeAt, 2)},
                    SlipCase{"rle4_image_size_0", "rle4", Set32(ImageSizeAt, 0)},
                    SlipCase{"density_huge", "info-8", Set32(XDensityAt, 0x7FFFFFFF)},
                    SlipCase{"density_negative", "info-8", Set32(YDensityAt, -1)},
                    SlipCase{"density_most_negative", "v4-8",
                             [](Bytes& b) {
                               Set32(XDensityAt, std::numeric_limits<std::int32_t>::min())(b);
                               Set32(YDensityAt, std::numeric_limits<std::int32_t>::min())(b);
                             }}),
    [](const auto& info) { return info.param.name; });

// ---- Files as real writers make them, each against what Pillow decodes from it.

const fs::path WritersDir = QUORVEL_BMP_WRITERS_DIR;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM as Pillow writes it: "P6", width, height, 255, one space, then red, green and
// blue bytes.
bmp::Image ReadPpm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int largest = 0;
  bmp::Image image;
  in >> magic >> image.width >> image.height >> largest;
  in.get();
  if (!in || magic != "P6" || largest != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error(path.string() + " is not a binary PPM of 8-bit channels");
  }
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::uint32_t& pixel : image.pixels) {
    std::array<unsigned char, 3> rgb{};
    in.read(reinterpret_cast<char*>(rgb.data()), rgb.size());
    pixel = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  }
  if (!in) {
    throw std::runtime_error(path.string() + " ends early");
  }
  return image;
}

struct WriterFile {
  std::string name;  // the file in tests/bmp_writers, without ".bmp"
  int rounding;      // how far a channel may lie above Pillow's: 1 for 5- and 6-bit channels,
                     // which Pillow scales down (v * 255 / 31) and this decoder to the nearest
};

void PrintTo(const WriterFile& file, std::ostream* out) {
  *out << file.name;
}

const std::vector<WriterFile> WriterFiles = {
    {"imagemagick-bmp2-1", 0},
    {"imagemagick-bmp2-4", 0},
    {"imagemagick-bmp2-8", 0},
    {"imagemagick-bmp2-24", 0},
    {"imagemagick-bmp3-1", 0},
    {"imagemagick-bmp3-4", 0},
    {"imagemagick-bmp3-8", 0},
    {"imagemagick-bmp3-8-rle", 0},
    {"imagemagick-bmp3-24", 0},
    {"imagemagick-bmp3-32", 0},
    {"imagemagick-v5-1", 0},
    {"imagemagick-v5-4", 0},
    {"imagemagick-v5-8", 0},
    {"imagemagick-v5-8-rle", 0},
    {"imagemagick-v5-16-555", 1},
    {"imagemagick-v5-16-565", 1},
    {"imagemagick-v5-24", 0},
    {"imagemagick-v5-32", 0},
    {"pillow-1", 0},
    {"pillow-l", 0},
    {"pillow-p-16", 0},
    {"pillow-p-256", 0},
    {"pillow-rgb", 0},
    {"pillow-rgba", 0},
    {"netpbm-windows-1", 0},
    {"netpbm-windows-4", 0},
    {"netpbm-windows-8", 0},
    {"netpbm-windows-24", 0},
    {"netpbm-os2-1", 0},
    {"netpbm-os2-4", 0},
    {"netpbm-os2-8", 0},
    {"netpbm-os2-24", 0},
};

class BmpWriterTest : public testing::TestWithParam<WriterFile> {};

TEST_P(BmpWriterTest, ShowsWhatPillowShows) {
  const WriterFile& file = GetParam();
  const bmp::Image pillow = ReadPpm(WritersDir / (file.name + ".ppm"));
  const bmp::Image ours = bmp::Decode(ReadFile(WritersDir / (file.name + ".bmp")));
  ASSERT_EQ(ours.width, pillow.width);
  ASSERT_EQ(ours.height, pillow.height);
  for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const int above = static_cast<int>(ours.pixels[i] >> shift & 0xFF) -
                        static_cast<int>(pillow.pixels[i] >> shift & 0xFF);
      ASSERT_TRUE(above >= 0 && above <= file.rounding)
          << "pixel " << i % ours.width << ", " << i / ours.width << ": " << std::hex
          << ours.pixels[i] << ", Pillow " << pillow.pixels[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, BmpWriterTest, testing::ValuesIn(WriterFiles),
                         [](const auto& info) { return TestName(info.param.name); });

TEST(BmpWriterFiles, AreAllListed) {
  std::vector<std::string> listed;
  for (const WriterFile& file : WriterFiles) {
    listed.push_back(file.name + ".bmp");
  }
  std::vector<std::string> present;
  for (const auto& entry : fs::directory_iterator(WritersDir)) {
    if (entry.path().extension() == ".bmp") {
      present.push_back(entry.path().filename().string());
    }
  }
  std::sort(listed.begin(), listed.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, listed);
}

// ---- The bmpsuite conformance files.

const fs::path SuiteDir = fs::path(QUORVEL_BMPSUITE_DIR);

bmp::Image DecodeSuiteFile(const std::string& name) {
  return bmp::Decode(ReadFile(SuiteDir / name));
}

std::vector<fs::path> SuiteFiles(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SuiteDir / folder)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files are part of the repository, so a missing folder is a broken checkout, not a skip.
class BmpSuiteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(SuiteDir / "g")) << "bmpsuite not found at " << SuiteDir;
  }
};

// True when every channel of `a` lies within `tolerance` of the same channel of `b`:
// {red, green, blue}.
bool WithinTolerance(const bmp::Image& a, const bmp::Image& b, std::array<int, 3> tolerance) {
  if (a.width != b.width || a.height != b.height) {
    return false;
  }
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (int channel = 0; channel < 3; ++channel) {
      const int shift = 16 - 8 * channel;
      const int difference = static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                             static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      if (std::abs(difference) > tolerance[channel]) {
        return false;
      }
    }
  }
  return true;
}

// Half a step of an n-bit channel, in 8-bit units: what a writer's rounding may cost.
int HalfStep(int bits) {
  return (255 / ((1 << bits) - 1) + 1) / 2;
}

// True when `b` is `a` drawn with another palette: each colour of `a` became one colour of
// `b` (a grey palette may give two colours the same grey).
bool SameUpToPalette(const bmp::Image& a, const bmp::Image& b) {
  if (a.width != b.width || a.height != b.height) {
    return false;
  }
  std::map<std::uint32_t, std::uint32_t> renamed;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (renamed.emplace(a.pixels[i], b.pixels[i]).first->second != b.pixels[i]) {
      return false;
    }
  }
  return true;
}

TEST_F(BmpSuiteTest, EveryGoodFileDecodes) {
  for (const fs::path& path : SuiteFiles("g")) {
    EXPECT_NO_THROW(bmp::Decode(ReadFile(path))) << path.filename();
  }
}

TEST_F(BmpSuiteTest, GoodFilesShowTheCommonPicture) {
  const bmp::Image reference = DecodeSuiteFile("g/rgb24.bmp");
  ASSERT_EQ(reference.width, 127);
  ASSERT_EQ(reference.height, 64);
  for (const std::string name : {"rgb24pal.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp"}) {
    EXPECT_TRUE(DecodeSuiteFile("g/" + name).pixels == reference.pixels) << name;
  }
  const int five = HalfStep(5);
  const int six = HalfStep(6);
  for (const std::string name : {"rgb16.bmp", "rgb16bfdef.bmp"}) {
    EXPECT_TRUE(WithinTolerance(DecodeSuiteFile("g/" + name), reference, {five, five, five}))
        << name;
  }
  for (const std::string name : {"rgb16-565.bmp", "rgb16-565pal.bmp"}) {
    EXPECT_TRUE(WithinTolerance(DecodeSuiteFile("g/" + name), reference, {five, six, five}))
        << name;
  }
  // 252 colours cannot hold the picture's 6835: they come within a fifth of the range.
  EXPECT_TRUE(WithinTolerance(DecodeSuiteFile("g/pal8.bmp"), reference, {51, 51, 51}));
}

// The same 8-bit and 4-bit pictures stored other ways.
TEST_F(BmpSuiteTest, PaletteFilesMatchTheirPlainForm) {
  const bmp::Image pal8 = DecodeSuiteFile("g/pal8.bmp");
  for (const std::string name : {"pal8-0.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp",
                                 "pal8v4.bmp", "pal8v5.bmp"}) {
    EXPECT_TRUE(DecodeSuiteFile("g/" + name).pixels == pal8.pixels) << name;
  }
  EXPECT_TRUE(DecodeSuiteFile("g/pal4rle.bmp").pixels == DecodeSuiteFile("g/pal4.bmp").pixels);
}

// The two-colour pictures differ only in their palettes.
TEST_F(BmpSuiteTest, TwoColourFilesMatchUpToTheirPalette) {
  const bmp::Image pal1 = DecodeSuiteFile("g/pal1.bmp");
  for (const std::string name : {"pal1bg.bmp", "pal1wb.bmp"}) {
    EXPECT_TRUE(SameUpToPalette(pal1, DecodeSuiteFile("g/" + name))) << name;
  }
}

// The grey pictures are quantised and dithered on their own, so they are compared with the
// common picture's luminance on average.
TEST_F(BmpSuiteTest, GreyFilesFollowTheLuminance) {
  const bmp::Image reference = DecodeSuiteFile("g/rgb24.bmp");
  for (const std::string name : {"pal4gs.bmp", "pal8gs.bmp"}) {
    const bmp::Image grey = DecodeSuiteFile("g/" + name);
    ASSERT_EQ(grey.pixels.size(), reference.pixels.size()) << name;
    double total_difference = 0;
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
      const std::uint32_t colour = reference.pixels[i];
      const int luminance = static_cast<int>(
          (299 * (colour >> 16 & 0xFF) + 587 * (colour >> 8 & 0xFF) + 114 * (colour & 0xFF)) /
          1000);
      const std::uint32_t level = grey.pixels[i] & 0xFF;
      ASSERT_EQ(grey.pixels[i], level * 0x010101) << name << " pixel " << i << " is not grey";
      total_difference += std::abs(static_cast<int>(level) - luminance);
    }
    EXPECT_LT(total_difference / grey.pixels.size(), 16) << name;
  }
}

// What a bad file gets here: refused with these words, or taken when `reason` is empty.
struct BadSuiteFile {
  std::string reason;   // words of the refusal; "" when the file's only flaw is informational
  bool pillow_refuses;  // Pillow 9.4 refuses it too; such a file must stay refused here
};

TEST_F(BmpSuiteTest, BadFilesAreRefusedUnlessOnlyAnInformationalFieldIsWrong) {
  const std::map<std::string, BadSuiteFile> outcomes = {
      {"badbitcount.bmp", {"unsupported bit count 30000", true}},
      {"badbitssize.bmp", {"", false}},
      {"baddens1.bmp", {"", false}},
      {"baddens2.bmp", {"", false}},
      {"badfilesize.bmp", {"", false}},
      {"badheadersize.bmp", {"unknown header size 66", true}},
      {"badpalettesize.bmp", {"palette of 305402420 colours does not fit", true}},
      {"badplanes.bmp", {"30000 planes", false}},
      {"badrle.bmp", {"past the end of row 0", false}},
      {"badrle4.bmp", {"past the end of row 0", false}},
      {"badrle4bis.bmp", {"delta moves past the edge", false}},
      {"badrle4ter.bmp", {"delta moves past the edge", false}},
      {"badrlebis.bmp", {"delta moves past the edge", false}},
      {"badrleter.bmp", {"delta moves past the edge", false}},
      {"badwidth.bmp", {"negative width -127", true}},
      {"pal8badindex.bmp", {"uses colour 103 but the palette has only 101", false}},
      {"reallybig.bmp", {"larger than the largest allowed side", true}},
      {"rgb16-880.bmp", {"blue mask is empty", true}},
      {"rletopdown.bmp", {"cannot run top-down", false}},
      {"shortfile.bmp", {"pixel data ends before the last row", true}}};
  const bmp::Image pal1 = DecodeSuiteFile("g/pal1.bmp");
  for (const fs::path& path : SuiteFiles("b")) {
    const std::string name = path.filename().string();
    const auto listed = outcomes.find(name);
    ASSERT_NE(listed, outcomes.end()) << name << " is not listed";
    const BadSuiteFile& expected = listed->second;
    EXPECT_FALSE(expected.pillow_refuses && expected.reason.empty()) << name;
    try {
      const bmp::Image image = bmp::Decode(ReadFile(path));
      std::cout << "b/" << name << ": taken\n";
      EXPECT_TRUE(expected.reason.empty()) << name << " decoded";
      EXPECT_TRUE(image.pixels == pal1.pixels) << name << " does not show g/pal1.bmp";
    } catch (const bmp::DecodeError& error) {
      std::cout << "b/" << name << ": refused: " << error.what() << "\n";
      EXPECT_FALSE(expected.reason.empty()) << name << " refused: " << error.what();
      EXPECT_NE(std::string(error.what()).find(expected.reason), std::string::npos)
          << name << " refused: " << error.what();
    }
  }
}

// Questionable files a reader may take or refuse: what this one does, so a change shows.
TEST_F(BmpSuiteTest, QuestionableFilesAreTakenOrRefusedAsListed) {
  const std::map<std::string, bool> accepted = {
      {"pal1huffmsb.bmp", false},   {"pal1p1.bmp", true},        {"pal2.bmp", true},
      {"pal2color.bmp", true},      {"pal4rlecut.bmp", true},    {"pal4rletrns.bmp", true},
      {"pal8offs.bmp", true},       {"pal8os2-hs.bmp", true},    {"pal8os2-sz.bmp", true},
      {"pal8os2sp.bmp", true},      {"pal8os2v2-16.bmp", true},  {"pal8os2v2-40sz.bmp", true},
      {"pal8os2v2-sz.bmp", true},   {"pal8os2v2.bmp", true},     {"pal8oversizepal.bmp", true},
      {"pal8rlecut.bmp", true},     {"pal8rletrns.bmp", true},   {"rgb16-231.bmp", true},
      {"rgb16-3103.bmp", true},     {"rgb16faketrns.bmp", true}, {"rgb24jpeg.bmp", false},
      {"rgb24largepal.bmp", true},  {"rgb24lprof.bmp", true},    {"rgb24png.bmp", false},
      {"rgb24prof.bmp", true},      {"rgb24prof2.bmp", true},    {"rgb24rle24.bmp", false},
      {"rgb32-111110.bmp", true},   {"rgb32-7187.bmp", true},    {"rgb32-xbgr.bmp", true},
      {"rgb32fakealpha.bmp", true}, {"rgb32h52.bmp", true},      {"rgba16-1924.bmp", true},
      {"rgba16-4444.bmp", true},    {"rgba16-5551.bmp", true},   {"rgba32-1.bmp", true},
      {"rgba32-1010102.bmp", true}, {"rgba32-2.bmp", true},      {"rgba32-61754.bmp", true},
      {"rgba32-81284.bmp", true},   {"rgba32abf.bmp", true},     {"rgba32h56.bmp", true},
      {"rgba64.bmp", false}};
  for (const fs::path& path : SuiteFiles("q")) {
    const std::string name = path.filename().string();
    const auto listed = accepted.find(name);
    ASSERT_NE(listed, accepted.end()) << name << " is not listed";
    std::string outcome = "taken";
    try {
      bmp::Decode(ReadFile(path));
    } catch (const bmp::DecodeError& error) {
      outcome = std::string("refused: ") + error.what();
    }
    std::cout << "q/" << name << ": " << outcome << "\n";
    EXPECT_EQ(outcome == "taken", listed->second) << name << " " << outcome;
  }
}

// Questionable files that store an opaque common picture in a way this decoder takes.
TEST_F(BmpSuiteTest, TakenQuestionableFilesShowTheirPicture) {
  const bmp::Image pal8 = DecodeSuiteFile("g/pal8.bmp");
  for (const std::string name :
       {"pal8offs.bmp", "pal8os2-hs.bmp", "pal8os2-sz.bmp", "pal8os2sp.bmp", "pal8os2v2-16.bmp",
        "pal8os2v2.bmp", "pal8os2v2-40sz.bmp", "pal8os2v2-sz.bmp", "pal8oversizepal.bmp"}) {
    EXPECT_TRUE(DecodeSuiteFile("q/" + name).pixels == pal8.pixels) << name;
  }
  const bmp::Image rgb24 = DecodeSuiteFile("g/rgb24.bmp");
  for (const std::string name : {"rgb24largepal.bmp", "rgb24lprof.bmp", "rgb24prof.bmp",
                                 "rgb32-xbgr.bmp", "rgb32fakealpha.bmp", "rgb32h52.bmp"}) {
    EXPECT_TRUE(DecodeSuiteFile("q/" + name).pixels == rgb24.pixels) << name;
  }
  // 10- and 11-bit channels: the writer rounded, so one 8-bit step either way.
  EXPECT_TRUE(WithinTolerance(DecodeSuiteFile("q/rgb32-111110.bmp"), rgb24, {1, 1, 1}));
}

}  // namespace
