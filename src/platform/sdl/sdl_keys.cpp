#include "sdl_keys.h"

#include <array>
#include <utility>

namespace {

using KeyTable = std::array<std::int16_t, SDL_NUM_SCANCODES>;

constexpr std::pair<SDL_Scancode, std::int16_t> NamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},      {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},        {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_LSHIFT, 16},        {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},         {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},          {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},         {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},        {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},        {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},           {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},          {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},         {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_INSERT, 45},        {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_KP_MULTIPLY, 106},  {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},     {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},       {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},        {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},        {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},  {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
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
  MapRun(table, SDL_SCANCODE_F1, 112, 12);
  // The keypad likewise runs 1..9, 0; its key codes run 96 ('0') to 105 ('9').
  MapRun(table, SDL_SCANCODE_KP_1, 97, 9);
  table[SDL_SCANCODE_KP_0] = 96;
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
  std::int16_t shift = 0;
  if (modifiers & KMOD_SHIFT) {
    shift |= 1;
  }
  if (modifiers & KMOD_CTRL) {
    shift |= 2;
  }
  if (modifiers & KMOD_ALT) {
    shift |= 4;
  }
  return shift;
}

std::int16_t ButtonStateOf(Uint32 buttons) {
  std::int16_t button = 0;
  if (buttons & SDL_BUTTON_LMASK) {
    button |= 1;
  }
  if (buttons & SDL_BUTTON_RMASK) {
    button |= 2;
  }
  if (buttons & SDL_BUTTON_MMASK) {
    button |= 4;
  }
  return button;
}
