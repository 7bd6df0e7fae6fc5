/*
 * Tests text elements from measuring to painting, in a test window with a small fixed text style.
 * The expected sizes follow from 6 px a glyph and 20 px a line, so a change to that style changes
 * most of the numbers here. Some tests measure an element through AnyElement, others inspect the
 * shaped lines in the shared TextLayout or call the run helpers directly. Misfitting runs end the
 * process and are checked as death tests; the misuse report gets a process of its own.
 */
#include "framework/elements/text/text_element.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/elements/div/div.h"
#include "framework/elements/text/text_paint.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/small_text_style.h"
#include "framework/testing/text_frames.h"
#include "framework/text_system/utf8.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"
#include "host/shell/testing/fresh_process.h"

namespace brix {
namespace {

using testing::in_a_test_window;
using testing::laid_out_text;
using testing::small_text;

// The text of every paragraph the measure shaped, joined by line feeds.
std::string shaped_text(const TextLayout& layout) {
  // The layout must have been measured, since the cell is dereferenced unchecked. A line feed is
  // added only once something has been written, so empty paragraphs at the start leave no trace.
  std::string out;
  for (const WrappedLine& line : (*layout->borrow())->lines) {
    if (!out.empty()) out += '\n';
    out += line.text.view();
  }
  return out;
}

// A paragraph with n wrap boundaries takes n + 1 lines, so an unwrapped one counts as one.
size_t visual_line_count(const TextLayout& layout) {
  size_t lines = 0;
  for (const WrappedLine& line : (*layout->borrow())->lines) lines += line.layout->wrap_boundaries.size() + 1;
  return lines;
}

// A text element measured as the root leaf of a layout: a definite width is the leaf's own,
// and the height says how many lines the text took in it.
TEST(TextElementTest, ALeafTextIsMeasuredInTheRoomTheLayoutGives) {
  // At 40 px six glyphs fit, so "hello world" takes two lines, 40 px high. In the paragraphs case
  // 24 px hold four glyphs: "cd ef" needs five and wraps, which makes four lines and 80 px. The
  // empty text still takes one line.
  struct Case {
    const char* name;
    std::string_view text;
    AvailableSpace width;
    WhiteSpace white_space;
    float measured_width;
    float measured_height;
  } cases[] = {
      {"max content", "hello world", AvailableSpace::max_content(), WhiteSpace::Normal, 66, 20},
      {"min content does not wrap either", "hello world", AvailableSpace::min_content(), WhiteSpace::Normal, 66, 20},
      {"a definite width wraps", "hello world", AvailableSpace::definite(40), WhiteSpace::Normal, 40, 40},
      {"wider than needed", "hello world", AvailableSpace::definite(500), WhiteSpace::Normal, 500, 20},
      {"no wrap", "hello world", AvailableSpace::definite(40), WhiteSpace::Nowrap, 40, 20},
      {"paragraphs", "ab\ncd ef\ngh", AvailableSpace::definite(24), WhiteSpace::Normal, 24, 80},
      {"empty", "", AvailableSpace::max_content(), WhiteSpace::Normal, 0, 20},
      {"two-byte letters count once", "\u00e9\u00e9\u00e9", AvailableSpace::max_content(), WhiteSpace::Normal, 18, 20},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App& app) {
      Arena arena{kElementArenaChunkSize};
      ElementArenaScope scope{arena};
      TextStyleRefinement style = small_text();
      style.white_space = c.white_space;
      // The element is built and measured inside this call because the measure takes the window's
      // text style when layout is requested.
      window.with_text_style(style, [&] {
        AnyElement element = text(SharedString(c.text));
        Size<Pixels> size = element.measure({c.width, AvailableSpace::max_content()}, window, app);
        EXPECT_EQ(size.width.value, c.measured_width) << c.name;
        EXPECT_EQ(size.height.value, c.measured_height) << c.name;
      });
    });
  }
}

TEST(TextElementTest, AStringChildOfADivIsATextInTheDivsStyle) {
  in_a_test_window([](Window& window, App& app) {
    Arena arena{kElementArenaChunkSize};
    ElementArenaScope scope{arena};
    Div column = div();
    column.style().display = Display::Flex;
    column.style().flex_direction = FlexDirection::Column;
    column.style().text = small_text();
    column.style().text.font_size = AbsoluteLength::pixels(20);
    AnyElement element(std::move(column).child("Title").child("Description"));
    Size<Pixels> size = element.measure({AvailableSpace::max_content(), AvailableSpace::max_content()}, window, app);
    // "Description" is the wider child with 11 glyphs, each 12 px at the doubled font size. The
    // two lines stay 20 px high each, so the line height does not follow the font size here.
    EXPECT_EQ(size.width.value, 11 * 12);
    EXPECT_EQ(size.height.value, 40);
  });
}

TEST(TextElementTest, OverflowCutsTheTextWithItsEllipsisAndAClampBoundsItsLines) {
  // At 40 px there is room for six glyphs, the ellipsis included: "hello" and the ellipsis fill 36
  // px. At 48 px the eight glyphs would be "hello, " and the ellipsis, but the comma and space
  // before it go. With two lines of 60 px, "one two" stands on the first and "three fou" with the
  // ellipsis fills the second with ten glyphs.
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<TextOverflow::Kind> overflow;
    std::optional<uint64_t> line_clamp;
    float width;
    std::string shown;
    size_t lines;
  } cases[] = {
      {"end", "hello world", TextOverflow::Kind::Truncate, std::nullopt, 40, "hello\u2026", 1},
      {"start", "hello world", TextOverflow::Kind::TruncateStart, std::nullopt, 40, "\u2026world", 1},
      {"middle", "hello world", TextOverflow::Kind::TruncateMiddle, std::nullopt, 40, "hel\u2026d", 1},
      {"fits", "hello", TextOverflow::Kind::Truncate, std::nullopt, 40, "hello", 1},
      {"end, a comma and a space dropped", "hello, world", TextOverflow::Kind::Truncate, std::nullopt, 48,
       "hello\u2026", 1},
      {"multibyte, cut between letters", "\u00e9t\u00e9 \u00e0 la plage", TextOverflow::Kind::Truncate, std::nullopt,
       30, "\u00e9t\u00e9\u2026", 1},
      {"two lines", "one two three four five six", TextOverflow::Kind::Truncate, 2, 60, "one two three fou\u2026", 2},
      {"clamp without overflow", "one two three four five six", std::nullopt, 2, 60, "one two three four five six", 2},
      {"clamp of no lines", "one two three", TextOverflow::Kind::Truncate, 0, 60, "\u2026", 1},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App&) {
      TextStyleRefinement style = small_text();
      // Without an overflow the ellipsis path is not taken: the clamp bounds the lines, yet the
      // shaped text stays whole, as the "clamp without overflow" case expects.
      if (c.overflow) style.text_overflow = TextOverflow{*c.overflow, SharedString("\u2026")};
      style.line_clamp = c.line_clamp;
      window.with_text_style(style, [&] {
        TextLayout layout = laid_out_text(window, c.text, c.width);
        EXPECT_EQ(shaped_text(layout), c.shown) << c.name;
        EXPECT_EQ(visual_line_count(layout), c.lines) << c.name;
        // A bound and not an equality, since a cut text is often narrower than the room it had.
        EXPECT_LE((*layout->borrow())->size->width.value, c.width) << c.name;
      });
    });
  }
}

TEST(TextElementTest, InvalidUtf8IsReplacedBeforeItIsShaped) {
  in_a_test_window([](Window& window, App& app) {
    Arena arena{kElementArenaChunkSize};
    ElementArenaScope scope{arena};
    window.with_text_style(small_text(), [&] {
      // A stray continuation byte, a lead byte with nothing after it at the very end, and an
      // overlong encoding: each byte of them becomes one U+FFFD.
      const std::string bytes = std::string("ab\x80") + "\xC0\xAF" + "c\xE6";
      AnyElement element = text(SharedString(bytes));
      Size<Pixels> size = element.measure({AvailableSpace::max_content(), AvailableSpace::max_content()}, window, app);
      // Seven glyphs: a, b, three replacements, c and one more replacement.
      EXPECT_EQ(size.width.value, 7 * 6);
      const StyledText* inner = element.inner_element<StyledText>();
      ASSERT_TRUE(inner);
      EXPECT_EQ(inner->text().view(), "ab\uFFFD\uFFFD\uFFFDc\uFFFD");
      // Valid text is kept as it is, not copied.
      SharedString valid("caf\u00e9 \U0001F600, long enough to live on the heap");
      // Equal data pointers show that both strings use the same storage.
      EXPECT_EQ(with_invalid_utf8_replaced(valid).view().data(), valid.view().data());
    });
  });
}

// A megabyte with no break opportunity wraps before every glyph that passes the width: 16
// glyphs of 6 px to a 100 px line.
TEST(TextElementTest, AMegabyteWithoutABreakWrapsIntoItsLines) {
  in_a_test_window([](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      const std::string long_word(1 << 20, 'a');
      TextLayout layout = laid_out_text(window, long_word, 100);
      // 2^20 glyphs at 16 a line make 65536 lines. Their height, 1310720 px, is a whole number
      // that a float holds exactly, so the comparisons below can be exact.
      EXPECT_EQ(visual_line_count(layout), (1u << 20) / 16);
      EXPECT_EQ((*layout->borrow())->size->width.value, 100);
      EXPECT_EQ((*layout->borrow())->size->height.value, static_cast<float>((1 << 20) / 16 * 20));
    });
  });
}

TEST(TextElementTest, HighlightsBecomeRunsOfTheStyleRefined) {
  in_a_test_window([](Window& window, App&) {
    const TextStyle& style = *window.text_style();
    HighlightStyle bold;
    bold.font_weight = FontWeight{700};
    bold.background_color = Hsla{0.1f, 1, 0.5f, 1};
    bold.fade_out = 0.75f;
    // Bytes 4 to 7 are "two"; "one " before it and " three" after it keep the plain style, hence
    // lengths 4, 3 and 6.
    std::vector<TextRun> runs = highlighted_runs("one two three", style, std::vector<TextHighlight>{{4, 7, bold}});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].len, 4u);
    EXPECT_EQ(runs[1].len, 3u);
    EXPECT_EQ(runs[2].len, 6u);
    EXPECT_EQ(runs[1].font.weight, FontWeight{700});
    EXPECT_EQ(runs[1].background_color, bold.background_color);
    // The highlight sets no colour, so the style's own alpha is what the fade multiplies by 1 -
    // 0.75.
    EXPECT_EQ(runs[1].color.a, style.color.a * 0.25f);
    EXPECT_EQ(runs[0].font, style.font());
    EXPECT_EQ(highlighted_runs("abc", style, {}).size(), 1u);
  });
}

// Nothing is asserted: a rejected run would end the process, so returning is the pass. Runs of no
// length are tried at the start, in the middle and at the end.
TEST(TextElementTest, RunsThatFitTheTextAreAccepted) {
  TextRun run;
  run.len = 2;
  std::vector<TextRun> runs{run, run};
  check_text_runs("abcd", runs);
  TextRun empty;
  check_text_runs("abcd", std::vector<TextRun>{empty, run, empty, run, empty});
}

// The first case runs past the end (2 + 3 over 4 bytes) and the second stops a byte short. The
// suite name ends in DeathTest so that GoogleTest runs it ahead of the ordinary suites.
TEST(TextElementDeathTest, RunsThatDoNotFitTheTextStop) {
  TextRun two;
  two.len = 2;
  TextRun three;
  three.len = 3;
  EXPECT_DEATH(check_text_runs("abcd", std::vector<TextRun>{two, three}), testing::literally("invalid text run"));
  EXPECT_DEATH(check_text_runs("abcd", std::vector<TextRun>{three}), testing::literally("invalid text run"));
  TextRun one;
  // With the run of two this adds up to the text's three bytes, so only the boundary check can
  // reject it.
  one.len = 1;
  // "é" is two bytes: a run may not end inside it.
  EXPECT_DEATH(check_text_runs("\u00e9a", std::vector<TextRun>{one, two}), testing::literally("invalid text run"));
}

// The first misuse report of a process is an error: the report is made in a fresh copy of the
// test program, which no other test's report has reached.
TEST(TextElementTest, ATextPaintedBeforeItsPrepaintIsReportedAndNotPainted) {
  // The former level is put back at the end, so later tests log as they did before.
  base::log::Level level = base::log::max_level();
  base::log::set_max_level(base::log::Level::Debug);
  host::shell::testing::expect_passes_in_fresh_process([] {
    in_a_test_window([](Window& window, App&) {
      window.with_text_style(small_text(), [&] {
        TextRun run = window.text_style()->to_run(5);
        // The underline gives the test something to count in the scene: none after the refused
        // paint, one after the proper one.
        run.underline = UnderlineStyle{Pixels(1), std::nullopt, false};
        TextLayout layout = new_text_layout();
        TextMeasure measure(layout, SharedString("hello"), {run}, window);
        // Measured but not prepainted: the layout now holds shaped lines without a place to paint
        // them.
        measure.measure_fast_text({}, {AvailableSpace::max_content(), AvailableSpace::max_content()},
                                  window.text_system());
        // Takes out what was logged so far, so that the count below covers the paint alone.
        testing::LogCapture::installed().take();
        paint_text_element(layout, SharedString("hello"), window);
        std::vector<testing::LogCapture::Line> lines = testing::LogCapture::installed().take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, base::log::Level::Error);
        EXPECT_EQ(lines[0].target, "brix::fast::text");
        EXPECT_EQ(lines[0].message, "text painted before it was measured and prepainted; not painted: \"hello\"");
        EXPECT_TRUE(window.next_frame().scene.underlines.empty());
        // paint_lines returns the same misuse to its caller as an error.
        EXPECT_FALSE(paint_lines(layout, LinePaintKind::All, window).ok());
        // The bounds are the measured size, five glyphs by 6 px and one line. Once prepainted, the
        // very layout that was refused paints.
        prepaint_text_element(layout, {{}, {Pixels(30), Pixels(20)}}, SharedString("hello"), window);
        paint_text_element(layout, SharedString("hello"), window);
        EXPECT_EQ(window.next_frame().scene.underlines.size(), 1u);
      });
    });
  });
  base::log::set_max_level(level);
}

}  // namespace
}  // namespace brix
