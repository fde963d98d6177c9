#include "text_lines.h"

#include <algorithm>

namespace {

constexpr std::string_view FolderSeparators = "/\\";

std::string_view WithoutLeadingSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Characters of text (longer than columns) that go on the first line, and how many the next
// line skips: the space the line was broken at, if any.
std::pair<std::size_t, std::size_t> BreakPoint(std::string_view text, std::size_t columns) {
  const std::size_t space = text.substr(0, columns + 1).rfind(' ');
  if (space != std::string_view::npos && space > 0) {
    return {space, 1};
  }
  const std::size_t separator = text.substr(0, columns).find_last_of(FolderSeparators);
  if (separator != std::string_view::npos && separator > 0) {
    return {separator + 1, 0};
  }
  return {columns, 0};
}

void WrapParagraph(std::string_view paragraph, std::size_t columns,
                   std::vector<std::string>& lines) {
  std::string_view rest = WithoutTrailingSpaces(paragraph);
  while (rest.size() > columns) {
    const auto [length, skipped] = BreakPoint(rest, columns);
    lines.emplace_back(WithoutTrailingSpaces(rest.substr(0, length)));
    rest = WithoutLeadingSpaces(rest.substr(length + skipped));
  }
  lines.emplace_back(rest);
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, std::size_t columns) {
  columns = std::max<std::size_t>(columns, 1);
  std::vector<std::string> lines;
  while (true) {
    const std::size_t newline = text.find('\n');
    WrapParagraph(text.substr(0, newline), columns, lines);
    if (newline == std::string_view::npos) {
      return lines;
    }
    text.remove_prefix(newline + 1);
  }
}
