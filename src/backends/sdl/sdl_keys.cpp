#include "sdl_keys.h"

#include <array>
#include <utility>

#include "keys.h"

namespace {

using KeyTable = std::array<std::int16_t, SDL_NUM_SCANCODES>;

constexpr std::pair<SDL_Scancode, std::int16_t> NamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, keys::Backspace},
    {SDL_SCANCODE_TAB, keys::Tab},
    {SDL_SCANCODE_RETURN, keys::Return},
    {SDL_SCANCODE_KP_ENTER, keys::Return},
    {SDL_SCANCODE_LSHIFT, keys::Shift},
    {SDL_SCANCODE_RSHIFT, keys::Shift},
    {SDL_SCANCODE_LCTRL, keys::Control},
    {SDL_SCANCODE_RCTRL, keys::Control},
    {SDL_SCANCODE_LALT, keys::Alt},
    {SDL_SCANCODE_RALT, keys::Alt},
    {SDL_SCANCODE_PAUSE, keys::Pause},
    {SDL_SCANCODE_CAPSLOCK, keys::CapsLock},
    {SDL_SCANCODE_ESCAPE, keys::Escape},
    {SDL_SCANCODE_SPACE, keys::Space},
    {SDL_SCANCODE_PAGEUP, keys::PageUp},
    {SDL_SCANCODE_PAGEDOWN, keys::PageDown},
    {SDL_SCANCODE_END, keys::End},
    {SDL_SCANCODE_HOME, keys::Home},
    {SDL_SCANCODE_LEFT, keys::Left},
    {SDL_SCANCODE_UP, keys::Up},
    {SDL_SCANCODE_RIGHT, keys::Right},
    {SDL_SCANCODE_DOWN, keys::Down},
    {SDL_SCANCODE_INSERT, keys::Insert},
    {SDL_SCANCODE_DELETE, keys::Delete},
    {SDL_SCANCODE_KP_MULTIPLY, keys::Multiply},
    {SDL_SCANCODE_KP_PLUS, keys::Add},
    {SDL_SCANCODE_KP_MINUS, keys::Subtract},
    {SDL_SCANCODE_KP_PERIOD, keys::Decimal},
    {SDL_SCANCODE_KP_DIVIDE, keys::Divide},
    {SDL_SCANCODE_SEMICOLON, keys::Semicolon},
    {SDL_SCANCODE_EQUALS, keys::Equals},
    {SDL_SCANCODE_COMMA, keys::Comma},
    {SDL_SCANCODE_MINUS, keys::Minus},
    {SDL_SCANCODE_PERIOD, keys::Period},
    {SDL_SCANCODE_SLASH, keys::Slash},
    {SDL_SCANCODE_GRAVE, keys::Grave},
    {SDL_SCANCODE_LEFTBRACKET, keys::LeftBracket},
    {SDL_SCANCODE_BACKSLASH, keys::Backslash},
    {SDL_SCANCODE_RIGHTBRACKET, keys::RightBracket},
    {SDL_SCANCODE_APOSTROPHE, keys::Apostrophe},
};

// Fills a run of consecutive scancodes with consecutive key codes.
constexpr void MapRun(KeyTable& table, SDL_Scancode first, std::int16_t firstKey, int count) {
  for (int i = 0; i < count; ++i) {
    table[first + i] = static_cast<std::int16_t>(firstKey + i);
  }
}

constexpr KeyTable MakeKeyTable() {
  KeyTable table{};
  MapRun(table, SDL_SCANCODE_A, 'A', 26);
  // SDL orders the digit row 1..9, 0, as the keys lie.
  MapRun(table, SDL_SCANCODE_1, '1', 9);
  table[SDL_SCANCODE_0] = '0';
  MapRun(table, SDL_SCANCODE_F1, keys::F1, 12);
  // The keypad likewise runs 1..9, 0.
  MapRun(table, SDL_SCANCODE_KP_1, keys::Numpad0 + 1, 9);
  table[SDL_SCANCODE_KP_0] = keys::Numpad0;
  for (const auto& [scancode, key] : NamedKeys) {
    table[scancode] = key;
  }
  return table;
}

constexpr KeyTable KeyCodes = MakeKeyTable();

}  // namespace

std::int16_t VirtualKeyOf(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
    return 0;
  }
  return KeyCodes[scancode];
}

std::int16_t ShiftStateOf(Uint16 modifiers) {
  return modifiers::Of((modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                       (modifiers & KMOD_ALT) != 0);
}

std::int16_t ButtonStateOf(Uint32 buttons) {
  return buttons::Of((buttons & SDL_BUTTON_LMASK) != 0, (buttons & SDL_BUTTON_RMASK) != 0,
                     (buttons & SDL_BUTTON_MMASK) != 0);
}
