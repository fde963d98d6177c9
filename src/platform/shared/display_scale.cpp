#include "display_scale.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace display_scale {

namespace {

std::int32_t asked = Auto;

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view Blanks = " \t\r";
  const auto first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The value on the line "name: value", or empty when no line names it.
std::string_view ValueOf(std::string_view resources, std::string_view name) {
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && Trimmed(line.substr(0, colon)) == name) {
      return Trimmed(line.substr(colon + 1));
    }
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
  }
  return {};
}

}  // namespace

void Ask(std::int32_t scale) {
  asked = scale;
}

std::int32_t Choose(std::int32_t displayScale) {
  const std::int32_t scale = asked != Auto ? asked : displayScale;
  return scale < Smallest ? Smallest : scale > Largest ? Largest : scale;
}

std::int32_t FromDpi(double dpi) {
  if (!(dpi >= StandardDpi)) {
    return Smallest;
  }
  const double whole = std::floor(dpi / StandardDpi);
  return whole >= Largest ? Largest : static_cast<std::int32_t>(whole);
}

std::int32_t FromXResources(std::string_view resources) {
  // strtod needs its text to end; a resource value is a short line.
  const std::string value(ValueOf(resources, "Xft.dpi"));
  char* end = nullptr;
  const double dpi = std::strtod(value.c_str(), &end);
  if (value.empty() || end != value.c_str() + value.size()) {
    return Smallest;
  }
  return FromDpi(dpi);
}

}  // namespace display_scale
