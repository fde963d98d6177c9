// The picture loader every backend shares: file bytes -> decoded pixels -> a store.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "backend.h"
#include "bmp.h"
#include "folder_overrides.h"
#include "paths.h"
#include "platform.h"
#include "raster.h"

namespace {

// A BMP at the largest size the decoder accepts, with room for headers and a palette.
constexpr std::uintmax_t MaxFileBytes = (std::uintmax_t{1} << 30) + (std::uintmax_t{1} << 20);

std::string pictureFolderOverride;

std::string FileToRead(const std::string& path) {
  if (pictureFolderOverride.empty()) {
    return path;
  }
  return Utf8Of(PathOf(pictureFolderOverride) / PathOf(path).filename());
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  ReportFatalError("Cannot load picture \"" + path + "\": " + reason);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  const std::filesystem::path file = PathOf(path);
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) {
    Fail(path, "no such file");
  }
  if (!std::filesystem::is_regular_file(status)) {
    Fail(path, "not a regular file");
  }
  const auto size = std::filesystem::file_size(file, error);
  if (error) {
    Fail(path, error.message());
  }
  if (size > MaxFileBytes) {
    Fail(path, "file too large for a picture");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(path, std::strerror(errno));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    Fail(path, "read error");
  }
  return bytes;
}

}  // namespace

void SetPictureFolderOverride(const std::string& folder) {
  pictureFolderOverride = folder;
}

StdPicture LoadPicture(const std::string& requested) {
  const std::string path = FileToRead(requested);
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  bmp::Image image;
  try {
    image = bmp::Decode(bytes);
  } catch (const bmp::DecodeError& error) {
    Fail(path, error.what());
  }
  const std::int32_t handle =
      raster::CreateBitmapFrom(image.width, image.height, std::move(image.pixels));
  if (handle == 0) {
    Fail(path, "no memory for its pixels");
  }
  return StdPicture{handle};
}
