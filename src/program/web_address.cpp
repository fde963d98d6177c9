#include "web_address.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "web_page.h"

namespace {

constexpr const char* DemoFolder = "/demos/";
constexpr std::size_t LongestName = 64;

// The parameter's value, or nothing when the address does not have it.
std::optional<std::string> QueryValue(const char* name) {
  std::array<char, 256> value{};
  const std::int32_t length = quorvel_query_value(name, value.data(), value.size());
  if (length == -1) {
    return std::nullopt;
  }
  if (length < 0) {
    throw std::runtime_error(std::string("The address's \"") + name + "\" is too long.");
  }
  return std::string(value.data(), static_cast<std::size_t>(length));
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name.size() <= LongestName &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

}  // namespace

std::optional<std::string> ShippedDemoFile(const std::string& name) {
  if (!IsPlainName(name)) {
    return std::nullopt;
  }
  std::string file = DemoFolder + name + ".txt";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return file;
}

PageRequest ReadPageRequest() {
  PageRequest request;
  if (const auto timedemo = QueryValue("timedemo")) {
    if (!ShippedDemoFile(*timedemo)) {
      throw std::runtime_error("There is no shipped demo named \"" + *timedemo + "\".");
    }
    request.timedemo = *timedemo;
  }
  request.record = QueryValue("record").has_value();
  request.trace = QueryValue("trace").has_value();
  return request;
}
