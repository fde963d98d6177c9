#include "web_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "keys.h"

namespace {

constexpr std::pair<std::string_view, std::int16_t> NamedKeys[] = {
    {"Backspace", keys::Backspace},
    {"Tab", keys::Tab},
    {"Enter", keys::Return},
    {"NumpadEnter", keys::Return},
    {"ShiftLeft", keys::Shift},
    {"ShiftRight", keys::Shift},
    {"ControlLeft", keys::Control},
    {"ControlRight", keys::Control},
    {"AltLeft", keys::Alt},
    {"AltRight", keys::Alt},
    {"Pause", keys::Pause},
    {"CapsLock", keys::CapsLock},
    {"Escape", keys::Escape},
    {"Space", keys::Space},
    {"PageUp", keys::PageUp},
    {"PageDown", keys::PageDown},
    {"End", keys::End},
    {"Home", keys::Home},
    {"ArrowLeft", keys::Left},
    {"ArrowUp", keys::Up},
    {"ArrowRight", keys::Right},
    {"ArrowDown", keys::Down},
    {"Insert", keys::Insert},
    {"Delete", keys::Delete},
    {"NumpadMultiply", keys::Multiply},
    {"NumpadAdd", keys::Add},
    {"NumpadSubtract", keys::Subtract},
    {"NumpadDecimal", keys::Decimal},
    {"NumpadDivide", keys::Divide},
    {"Semicolon", keys::Semicolon},
    {"Equal", keys::Equals},
    {"Comma", keys::Comma},
    {"Minus", keys::Minus},
    {"Period", keys::Period},
    {"Slash", keys::Slash},
    {"Backquote", keys::Grave},
    {"BracketLeft", keys::LeftBracket},
    {"Backslash", keys::Backslash},
    {"BracketRight", keys::RightBracket},
    {"Quote", keys::Apostrophe},
};

constexpr std::array<std::int16_t, 9> GameKeys = {
    keys::Escape, keys::Left, keys::Up, keys::Right, keys::Down, 'D', 'E', 'F', 'S'};

// The number that follows `prefix` in `code`, when it is one of `count` from `first`.
std::int16_t NumberedKey(std::string_view code, std::string_view prefix, int first, int count,
                         std::int16_t firstKey) {
  if (!code.starts_with(prefix)) {
    return 0;
  }
  const std::string_view number = code.substr(prefix.size());
  if (number.empty() || number.size() > 2 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  int value = 0;
  for (const char digit : number) {
    value = value * 10 + (digit - '0');
  }
  if (value < first || value >= first + count) {
    return 0;
  }
  return static_cast<std::int16_t>(firstKey + value - first);
}

}  // namespace

std::int16_t VirtualKeyOfCode(std::string_view code) {
  // "KeyA" to "KeyZ" and "Digit0" to "Digit9": the key code is the character itself.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3];
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  if (const std::int16_t key = NumberedKey(code, "F", 1, 12, keys::F1); key != 0) {
    return key;
  }
  if (const std::int16_t key = NumberedKey(code, "Numpad", 0, 10, keys::Numpad0); key != 0) {
    return key;
  }
  for (const auto& [name, key] : NamedKeys) {
    if (name == code) {
      return key;
    }
  }
  return 0;
}

std::int16_t ButtonStateOf(unsigned short pressed) {
  return buttons::Of((pressed & 1) != 0, (pressed & 2) != 0, (pressed & 4) != 0);
}

bool IsGameKey(std::int16_t keyCode) {
  return std::find(GameKeys.begin(), GameKeys.end(), keyCode) != GameKeys.end();
}
