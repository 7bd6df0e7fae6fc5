#include "src/feeds/text_truncation/truncate_chars.h"

#include <gtest/gtest.h>

namespace kivora::app {
namespace {

TEST(TruncateCharsTest, CutsWholeCharactersAndMarksTheCut) {
  struct Case {
    const char* text;
    size_t limit;
    const char* expected;
  } cases[] = {
      {"abcd", 3, "abc\u2026"},
      {"abc", 3, "abc"},
      {"", 0, ""},
      {"", 5, ""},
      {"abc", 0, "\u2026"},
      {"新闻标", 2, "新闻\u2026"},
      {"新闻标", 3, "新闻标"},
      {"壁紙😀x", 3, "壁紙😀\u2026"},
      // "é" written as e and a combining acute accent counts as two characters.
      {"Cafe\u0301s", 4, "Cafe\u2026"},
      {"Cafe\u0301s", 5, "Cafe\u0301\u2026"},
      {"Cafe\u0301", 5, "Cafe\u0301"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_chars(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
  }
  EXPECT_EQ(truncate_chars("abcd", 3).size(), 6u) << "three letters and the three bytes of the ellipsis";
}

}  // namespace
}  // namespace kivora::app
