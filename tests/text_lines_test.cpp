#include "text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WrapCase {
  const char* what;
  std::string text;
  std::size_t columns;
  std::vector<std::string> lines;
};

const WrapCase WrapCases[] = {
    {"short text stays whole", "no such file", 20, {"no such file"}},
    {"exactly the width stays whole", "abcd efgh", 9, {"abcd efgh"}},
    {"broken at the last space that fits", "one two three four", 9, {"one two", "three", "four"}},
    {"the space at the limit breaks there", "abcd efgh", 4, {"abcd", "efgh"}},
    {"runs of spaces at a break vanish", "one    two", 5, {"one", "two"}},
    {"a path breaks after a folder separator",
     "/tmp/game/images/BallMap.bmp",
     12,
     {"/tmp/game/", "images/", "BallMap.bmp"}},
    {"a Windows path too",
     "C:\\Game\\images\\Player.bmp",
     10,
     {"C:\\Game\\", "images\\", "Player.bmp"}},
    {"a run with no break point is cut at the limit", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
    {"a space that fits wins over a separator",
     "Cannot load \"/a/b\": gone",
     14,
     {"Cannot load", "\"/a/b\": gone"}},
    {"a newline always breaks", "first\nsecond", 20, {"first", "second"}},
    {"an empty line between paragraphs stays", "a\n\nb", 20, {"a", "", "b"}},
    {"empty text is one empty line", "", 20, {""}},
    {"zero columns counts as one", "ab", 0, {"a", "b"}},
};

TEST(WrapText, BreaksLinesWhereAReaderExpects) {
  for (const WrapCase& wrap : WrapCases) {
    EXPECT_EQ(WrapText(wrap.text, wrap.columns), wrap.lines) << wrap.what;
  }
}

TEST(WrapText, NoLineIsWiderThanAskedAndNoCharacterButBreakingSpacesIsLost) {
  const std::string text =
      "Cannot load picture \"/home/someone/a rather/deeply/nested/folder/with-a-very-long-name-"
      "that-has-no-separator-at-all/images/BallMap.bmp\": no such file";
  for (std::size_t columns = 1; columns <= text.size() + 1; ++columns) {
    std::string joined;
    for (const std::string& line : WrapText(text, columns)) {
      EXPECT_LE(line.size(), columns);
      joined += line;
    }
    std::string withoutSpaces = text;
    std::erase(withoutSpaces, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, withoutSpaces) << columns << " columns";
  }
}

}  // namespace
