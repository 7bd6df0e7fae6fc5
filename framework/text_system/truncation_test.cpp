/*
 * Checks truncation with a headless text system, whose fixed glyph width lets every expected cut
 * be worked out by hand. The tests take the fit check, then the building of candidates from a
 * character count, then the search that uses both. At 6 px a character, a 30 px line holds five
 * characters, the ellipsis included.
 */
#include "framework/text_system/truncation.h"

#include <gtest/gtest.h>

#include "framework/text_system/platform_text_system.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"

namespace brix {
namespace {

// Headless glyphs at 10 px: 6 px a character.
constexpr Pixels kTruncatedFontSize(10);

struct TruncationFixture {
  WindowTextSystem window{std::make_shared<TextSystem>(std::make_shared<HeadlessTextSystem>())};
};

// Run lengths are bytes, not characters: "ab…" gives a run of 5, since the ellipsis takes three.
std::vector<TextRun> one_run(std::string_view text) {
  TextRun run;
  run.len = text.size();
  return {run};
}

TEST(TruncationTest, TextFitsByItsShapedWidthAndItsVisualLines) {
  TruncationFixture f;
  struct Case {
    std::string_view text;
    std::optional<size_t> max_lines;
    float width;
    bool fits;
  };
  // Without a line limit each line is measured by itself, so "abc\nabcde" fits at 30 px although
  // it has eight letters.
  for (const Case& c : {Case{"abcde", std::nullopt, 30, true}, Case{"abcdef", std::nullopt, 30, false},
                        Case{"abc\nabcde", std::nullopt, 30, true}, Case{"aa bb cc", 2, 30, true},
                        // Narrow lines, but more of them than allowed.
                        Case{"a\nb\nc", 2, 30, false}, Case{"aaaa bbbb cccc", 2, 30, false}}) {
    // At 30 px "aa bb cc" wraps after "aa bb" and fills two lines, while "aaaa bbbb cccc" would
    // need three.
    EXPECT_EQ(
        text_fits(SharedString(c.text), one_run(c.text), {c.max_lines, Pixels(c.width)}, kTruncatedFontSize, f.window),
        c.fits)
        << c.text;
  }
}

TEST(TruncationTest, CandidatesKeepCharactersNotBytes) {
  struct Case {
    std::string_view text;
    size_t n;
    TruncateFrom mode;
    std::string_view candidate;
  };
  // A count above the text's length keeps all of it and still adds the ellipsis, as n = 20 shows.
  // The multi-byte cases would be split inside a character if n counted bytes.
  for (const Case& c : {
           Case{"abcdefgh", 4, TruncateFrom::Middle, "abc…h"},
           Case{"abcdefgh", 2, TruncateFrom::Middle, "ab…"},
           Case{"abcdefgh", 0, TruncateFrom::Start, "…"},
           Case{"abcdefgh", 3, TruncateFrom::Start, "…fgh"},
           Case{"abcdefgh", 20, TruncateFrom::Start, "…abcdefgh"},
           Case{"ab, cdef", 4, TruncateFrom::End, "ab…"},  // the head loses its comma and space
           Case{"\u4f60\u597d\u4e16\u754c", 3, TruncateFrom::End, "\u4f60\u597d\u4e16…"},
           Case{"\u3053\u3093\u306b\u3061\u306f", 4, TruncateFrom::Middle, "\u3053\u3093\u306b…\u306f"},
       }) {
    TruncatedText cut = truncate_to_char_count(SharedString(c.text), one_run(c.text), c.n, "…", c.mode);
    EXPECT_EQ(cut.text.view(), c.candidate) << c.text << " " << c.n;
    size_t covered = 0;
    // The runs must add up to the candidate's bytes, ellipsis included, because shaping walks text
    // and runs side by side.
    for (const TextRun& run : *cut.runs) covered += run.len;
    EXPECT_EQ(covered, cut.text.view().size());
  }
}

TEST(TruncationTest, AFirstPassThatFitsIsKeptEvenIfMoreWouldFit) {
  TruncationFixture f;
  SharedString full("abcdefghij");
  TruncatedText first{SharedString("ab…"), one_run("ab…")};
  // "ab…" takes 18 of the 30 px and "abcd…" would fit as well, but a first pass that fits ends the
  // work before any search.
  TruncatedText result = truncate_to_fit(full, one_run(full), first, "…", TruncateFrom::End, {std::nullopt, Pixels(30)},
                                         kTruncatedFontSize, f.window);
  EXPECT_EQ(result.text.view(), "ab…");
}

TEST(TruncationTest, AFirstPassThatDoesNotFitIsSearchedDownToTheLargestFittingCount) {
  TruncationFixture f;
  struct Case {
    std::string_view full;
    std::string_view first_pass;  // equal to full: the first pass cut nothing
    TruncationLimit limit;
    TruncateFrom mode;
    std::string_view result;
  };
  // Only the number of kept characters is read from a first pass that fails, so one cut at the end
  // can still lead to a cut at the start. For "a" in 3 px there is nothing to search, and the bare
  // ellipsis is returned though it is 6 px wide.
  for (const Case& c : {
           Case{"abcdefghij", "abcdefghij", {std::nullopt, Pixels(30)}, TruncateFrom::End, "abcd…"},
           Case{"abcdefghij", "abcdefg…", {std::nullopt, Pixels(30)}, TruncateFrom::Start, "…ghij"},
           Case{"abcdefghij", "abcdefghij", {std::nullopt, Pixels(30)}, TruncateFrom::Middle, "abc…j"},
           Case{"a", "a", {std::nullopt, Pixels(3)}, TruncateFrom::End, "…"},
           Case{"aaaa bbbb cccc dddd", "aaaa bbbb cccc dddd", {2, Pixels(30)}, TruncateFrom::End, "aaaa bbbb…"},
       }) {
    SharedString full(c.full);
    TruncatedText first{SharedString(c.first_pass), std::nullopt};
    // An uncut first pass carries no runs and is measured with those of the full text; a cut one
    // needs its own, since its byte length differs.
    if (c.first_pass != c.full) first.runs = one_run(c.first_pass);
    TruncatedText result =
        truncate_to_fit(full, one_run(c.full), first, "…", c.mode, c.limit, kTruncatedFontSize, f.window);
    EXPECT_EQ(result.text.view(), c.result) << c.full << " from " << c.first_pass;
  }
}

}  // namespace
}  // namespace brix
