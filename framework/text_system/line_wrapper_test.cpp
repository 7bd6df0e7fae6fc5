#include "framework/text_system/line_wrapper.h"

#include <numeric>

#include <gtest/gtest.h>

#include "framework/text_system/line_breaks.h"
#include "framework/text_system/text_system.h"

namespace brix {
namespace {

// Headless glyphs at 10 px: 6 px a character, 12 px above U+FFFF.
struct LineWrapperFixture {
  std::shared_ptr<TextSystem> text_system = std::make_shared<TextSystem>(std::make_shared<HeadlessTextSystem>());
  LineWrapperHandle wrapper = text_system->line_wrapper(Font{}, Pixels(10));
};

std::vector<TextRun> runs_of(std::initializer_list<size_t> lengths) {
  std::vector<TextRun> runs;
  float hue = 0;
  for (size_t len : lengths) {
    TextRun run;
    run.len = len;
    run.color = Hsla{hue, 1, 0.5f, 1};
    hue += 0.1f;
    runs.push_back(run);
  }
  return runs;
}

size_t total(const std::vector<TextRun>& runs) {
  return std::accumulate(runs.begin(), runs.end(), size_t{0}, [](size_t n, const TextRun& r) { return n + r.len; });
}

TEST(LineBreaksTest, OpportunitiesFollowTheStrictRules) {
  struct Case {
    std::string_view text;
    std::vector<size_t> breaks;
  };
  for (const Case& c : {Case{"", {}}, Case{"hello world", {6, 11}}, Case{"a-b", {2, 3}},
                        Case{"\u4f60\u597d", {3, 6}},
                        // No break before the long vowel mark or a small kana under strict rules.
                        Case{"\u30a2\u30a2\u30fc", {3, 9}}, Case{"\u30c1\u30e3\u30a2", {6, 9}},
                        Case{"a\nb", {2, 3}}}) {
    std::vector<size_t> breaks{99};
    find_line_break_opportunities(c.text, breaks);
    EXPECT_EQ(breaks, c.breaks) << c.text;
  }
}

TEST(LineWrapperTest, CharacterWidthsAreSingleCharacterAdvances) {
  LineWrapperFixture f;
  EXPECT_FLOAT_EQ(f.wrapper->width_for_char('a').value, 6);
  EXPECT_FLOAT_EQ(f.wrapper->width_for_char(U'\u4f60').value, 6);
  EXPECT_FLOAT_EQ(f.wrapper->width_for_char(U'\U0001F600').value, 12);
}

TEST(LineWrapperTest, TruncatesOneLineAtTheEndStartOrMiddle) {
  struct Case {
    std::string_view text;
    float width;
    TruncateFrom mode;
    std::string_view result;  // empty: unchanged
  };
  for (const Case& c : {
           // The floored width within the limit: unchanged, although the suffix would not fit.
           Case{"abcde", 30, TruncateFrom::End, ""},
           Case{"abcde", 30, TruncateFrom::Start, ""},
           Case{"abcdefgh", 30, TruncateFrom::End, "abc…"},  // the suffix must fit strictly
           // A head ending in a comma and a space loses both.
           Case{"ab, cdefgh", 30, TruncateFrom::End, "ab…"},
           // A head of white space and punctuation only: the suffix alone.
           Case{", ;:abcdef", 30, TruncateFrom::End, "…"},
           Case{"abcdefgh", 30, TruncateFrom::Start, "…fgh"},
           Case{"abcdefgh", 3, TruncateFrom::Start, "…"},
           Case{"abcde", 30, TruncateFrom::Middle, ""},
           Case{"abcdefghij", 30, TruncateFrom::Middle, "ab…j"},
           Case{"abcdefghij", 5, TruncateFrom::Middle, "…"},
           // Characters, not bytes: the cut never falls inside one.
           Case{"\u4f60\u597d\u4e16\u754c\u4f60\u597d", 30, TruncateFrom::End, "\u4f60\u597d\u4e16…"},
       }) {
    LineWrapperFixture f;
    SharedString text(c.text);
    std::vector<TextRun> runs = runs_of({c.text.size()});
    TruncatedText cut = f.wrapper->truncate_line(text, Pixels(c.width), "…", runs, c.mode);
    std::string_view expected = c.result.empty() ? c.text : c.result;
    EXPECT_EQ(cut.text.view(), expected) << c.text << " in " << c.width;
    EXPECT_EQ(cut.runs.has_value(), !c.result.empty()) << c.text;
    if (cut.runs) {
      EXPECT_EQ(total(*cut.runs), cut.text.view().size()) << c.text;
    }
  }
}

TEST(LineWrapperTest, TruncatesToSeveralLines) {
  struct Case {
    std::string_view text;
    size_t lines;
    TruncateFrom mode;
    std::string_view result;  // empty: unchanged
  };
  for (const Case& c : {
           Case{"abc", 0, TruncateFrom::End, "…"},  // no line: width 0
           Case{"ab\ncd\nef", 2, TruncateFrom::End, "ab\ncd…"},
           Case{"ab\ncd\n  \n ", 2, TruncateFrom::End, ""},
           Case{"aaaa bbbb cccc dddd", 2, TruncateFrom::End, "aaaa bbbb…"},
           Case{"aaaa bbbb", 2, TruncateFrom::End, ""},
           Case{"abcdefghijklmnop", 2, TruncateFrom::Start, "…ijklmnop"},
           Case{"abcdefghijklmnop", 2, TruncateFrom::Middle, "ab…p"},
       }) {
    LineWrapperFixture f;
    SharedString text(c.text);
    std::vector<TextRun> runs = runs_of({1, c.text.size() - 1});
    TruncatedText cut = f.wrapper->truncate_lines(text, Pixels(30), c.lines, "…", runs, c.mode);
    std::string_view expected = c.result.empty() ? c.text : c.result;
    EXPECT_EQ(cut.text.view(), expected) << c.text << " in " << c.lines;
    if (cut.runs) {
      EXPECT_EQ(total(*cut.runs), cut.text.view().size()) << c.text;
    }
  }
}

TEST(LineWrapperTest, TheSuffixTakesTheStyleOfTheRunAtTheCut) {
  std::vector<TextRun> runs = runs_of({2, 3, 4});  // "ab" "cde" "fghi"
  TruncatedText end = cut_end("abcd", "…", runs);
  ASSERT_EQ(end.runs->size(), 2u);
  EXPECT_EQ((*end.runs)[1].len, 2u + 3u);
  EXPECT_EQ((*end.runs)[1].color, runs[1].color);

  TruncatedText start = cut_start("hi", "…", runs);
  ASSERT_EQ(start.runs->size(), 1u);
  EXPECT_EQ((*start.runs)[0].len, 2u + 3u);
  EXPECT_EQ((*start.runs)[0].color, runs[2].color);

  TruncatedText middle = cut_middle("abc", "…", "hi", 7, runs);
  ASSERT_EQ(middle.runs->size(), 3u);
  EXPECT_EQ((*middle.runs)[0].len, 2u);
  EXPECT_EQ((*middle.runs)[1].len, 1u + 3u);
  EXPECT_EQ((*middle.runs)[1].color, runs[1].color);
  EXPECT_EQ((*middle.runs)[2].len, 2u);
  EXPECT_EQ((*middle.runs)[2].color, runs[2].color);
  EXPECT_EQ(middle.text.view(), "abc…hi");
}

TEST(LineWrapperTest, WrapsAtBreakOpportunitiesAndIndentsContinuationLines) {
  LineWrapperFixture f;
  auto wrap = [&](std::string_view text, float width) {
    std::vector<LineFragment> fragments = {line_fragment::Text{text}};
    return f.wrapper->wrap_line(fragments, Pixels(width));
  };
  EXPECT_EQ(wrap("aaaa bbbb cccc", 40), (std::vector<Boundary>{{5, 0}, {10, 0}}));
  // A word longer than the line breaks at the character that overflows.
  EXPECT_EQ(wrap("abcdefghijkl", 30), (std::vector<Boundary>{{5, 0}, {10, 0}}));
  // Four leading spaces indent every continuation line by four space widths.
  EXPECT_EQ(wrap("    aaa bbb ccc", 60), (std::vector<Boundary>{{8, 4}, {12, 4}}));
  std::string deep(300, ' ');
  deep += "aaaa bbbb";
  std::vector<Boundary> deep_wrap = wrap(deep, 1820);
  EXPECT_EQ(deep_wrap, (std::vector<Boundary>{{303, 256}}));
  // A line feed starts a new paragraph: nothing wraps across it.
  EXPECT_EQ(wrap("aaaa\nbbbb", 30), (std::vector<Boundary>{}));
  // An inline element is one unbreakable piece of its width.
  std::vector<LineFragment> fragments = {line_fragment::Text{"aa "}, line_fragment::Element{Pixels(30), 4},
                                         line_fragment::Text{" b"}};
  EXPECT_EQ(f.wrapper->wrap_line(fragments, Pixels(40)), (std::vector<Boundary>{{3, 0}, {8, 0}}));
  EXPECT_EQ(f.wrapper->wrap_line(fragments, Pixels(40), 0), (std::vector<Boundary>{}));
}

}  // namespace
}  // namespace brix
