// The browser backend reads keys by their position, KeyboardEvent.code, into the virtual-key
// codes the game answers to, and keeps the browser's own action back for the game's keys only.
#include <gtest/gtest.h>

#include <string_view>

#include "keys.h"
#include "web_keys.h"

namespace {

struct Case {
  std::string_view code;
  std::int16_t keyCode;
};

TEST(WebKeys, CodesGiveTheKeyCodesOfTheirPositions) {
  const Case cases[] = {
      {"KeyE", 69},       {"KeyS", 83},         {"KeyD", 68},       {"KeyF", 70},
      {"KeyA", 65},       {"KeyZ", 90},         {"Digit0", 48},     {"Digit9", 57},
      {"Escape", 27},     {"ArrowLeft", 37},    {"ArrowUp", 38},    {"ArrowRight", 39},
      {"ArrowDown", 40},  {"Space", 32},        {"Enter", 13},      {"NumpadEnter", 13},
      {"ShiftLeft", 16},  {"ControlRight", 17}, {"AltLeft", 18},    {"F1", 112},
      {"F12", 123},       {"Numpad0", 96},      {"Numpad9", 105},   {"NumpadAdd", 107},
      {"Semicolon", 186}, {"Quote", 222},       {"Backquote", 192}, {"BracketRight", 221},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfCode(c.code), c.keyCode) << c.code;
  }
}

TEST(WebKeys, UnknownCodesGiveNoKey) {
  for (const std::string_view code :
       {"", "Key", "Keye", "KeyAB", "Digit", "Digit10", "F0", "F13", "F1x", "Numpad10", "NumpadX",
        "Unidentified", "MetaLeft", "escape"}) {
    EXPECT_EQ(VirtualKeyOfCode(code), 0) << code;
  }
}

TEST(WebKeys, ModifiersGiveTheirBits) {
  EXPECT_EQ(modifiers::Of(false, false, false), 0);
  EXPECT_EQ(modifiers::Of(true, false, false), 1);
  EXPECT_EQ(modifiers::Of(false, true, false), 2);
  EXPECT_EQ(modifiers::Of(false, false, true), 4);
  EXPECT_EQ(modifiers::Of(true, true, true), 7);
}

TEST(WebKeys, ButtonsGiveTheirBits) {
  EXPECT_EQ(ButtonStateOf(0), 0);
  EXPECT_EQ(ButtonStateOf(1), 1);   // primary: left
  EXPECT_EQ(ButtonStateOf(2), 2);   // secondary: right
  EXPECT_EQ(ButtonStateOf(4), 4);   // auxiliary: middle
  EXPECT_EQ(ButtonStateOf(31), 7);  // back and forward carry nothing
}

TEST(WebKeys, OnlyTheGamesKeysAreKeptFromTheBrowser) {
  for (const std::int16_t key : {27, 37, 38, 39, 40, 68, 69, 70, 83}) {
    EXPECT_TRUE(IsGameKey(key)) << key;
  }
  for (const std::int16_t key : {0, 13, 32, 65, 112, 122, 123}) {
    EXPECT_FALSE(IsGameKey(key)) << key;
  }
}

}  // namespace
