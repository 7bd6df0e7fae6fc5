#include "framework/elements/text/text_measure.h"

#include <gtest/gtest.h>

#include "framework/testing/in_test_window.h"
#include "framework/testing/small_text_style.h"
#include "framework/text_system/text_style.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::in_a_test_window;
using testing::small_text;

// The window's text style is read here, so the call has to be made inside with_text_style for the
// style under test to count.
std::shared_ptr<TextMeasure> text_measure(Window& window, std::string_view text, std::vector<TextRun> runs = {}) {
  return std::make_shared<TextMeasure>(new_text_layout(), SharedString(text), std::move(runs), window);
}

// The height is left unknown and unbounded, since only the widths decide the result.
Size<Pixels> measure(TextMeasure& text, Window& window, std::optional<float> known_width, AvailableSpace width) {
  std::optional<Pixels> known;
  if (known_width) known = Pixels(*known_width);
  return text.measure_fast_text({known, std::nullopt}, {width, AvailableSpace::max_content()}, window.text_system());
}

// The reference points into the text's own cell and outlives the borrow taken here, so read it
// before the next measure writes the cell.
const TextMeasurement& measurement(const TextMeasure& text) {
  auto cell = text.layout()->borrow();
  EXPECT_TRUE(cell->has_value());
  return **cell;
}

// Marks the stored measurement, so that a measure that shapes again shows by clearing it.
void mark(const TextMeasure& text) { (*text.layout()->borrow_mut())->prepainted = true; }
// True while the mark is still there: a measure that shapes stores a new measurement whose
// prepainted is false, and one answered from the cell leaves the marked one in place.
bool answered_from_cell(const TextMeasure& text) { return measurement(text).prepainted; }

// The 11 glyphs of "hello world" are 66 px wide. Wrapped at 40 they make two rows, and the width
// reported is the wrap width of 40, not the 36 px of "hello ". In the paragraph case only "cd ef",
// 30 px wide, exceeds 24, so the rows are 1 + 2 + 1 and the height is 4 * 20 = 80.
TEST(TextMeasureTest, SizesFollowWrapWidthsWhiteSpaceAndParagraphs) {
  struct Case {
    const char* name;
    std::string_view text;
    WhiteSpace white_space;
    std::optional<float> known_width;
    AvailableSpace available_width;
    float width;
    float height;
  } cases[] = {
      {"unbounded", "hello world", WhiteSpace::Normal, std::nullopt, AvailableSpace::max_content(), 66, 20},
      {"wrapped in the room", "hello world", WhiteSpace::Normal, std::nullopt, AvailableSpace::definite(40), 40, 40},
      {"known width wins", "hello world", WhiteSpace::Normal, 40, AvailableSpace::definite(500), 40, 40},
      {"no wrap at a known width", "hello world", WhiteSpace::Nowrap, 30, AvailableSpace::definite(30), 66, 20},
      {"paragraphs of one, two and one lines", "ab\ncd ef\ngh", WhiteSpace::Normal, 24, AvailableSpace::max_content(),
       24, 80},
  };
  in_a_test_window([&](Window& window, App&) {
    for (const Case& c : cases) {
      TextStyleRefinement style = small_text();
      style.white_space = c.white_space;
      window.with_text_style(style, [&] {
        auto text = text_measure(window, c.text);
        Size<Pixels> size = measure(*text, window, c.known_width, c.available_width);
        EXPECT_EQ(size.width.value, c.width) << c.name;
        EXPECT_EQ(size.height.value, c.height) << c.name;
      });
    }
  });
}

TEST(TextMeasureTest, AFractionalWidthIsRoundedUpAndNoRunsMeanOneRunOfTheStyle) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement style = small_text();
    style.font_size = AbsoluteLength::pixels(16.7f);  // glyphs 10.02 px wide
    window.with_text_style(style, [&] {
      auto text = text_measure(window, "aaaaaaaaaa");
      // Ten glyphs of 10.02 px make 100.2 px, reported as 101 so that the text fits in the width
      // it is given.
      EXPECT_EQ(measure(*text, window, std::nullopt, AvailableSpace::max_content()).width.value, 101);
      const TextMeasurement& stored = measurement(*text);
      ASSERT_EQ(stored.lines.size(), 1u);
      ASSERT_EQ(stored.lines[0].decoration_runs.size(), 1u);
      EXPECT_EQ(stored.lines[0].decoration_runs[0].len, 10u);
      EXPECT_EQ(stored.lines[0].decoration_runs[0].color, window.text_style()->color);
    });
  });
}

TEST(TextMeasureTest, TheLineHeightIsSnappedToWholeDevicePixels) {
  // The height is rounded in device pixels and then divided by the scale again: 13 * 1.25 = 16.25
  // px is 24.375 at scale 1.5, becomes 24, and comes back as 16. The rem case gives 24 px from 1.5
  // rems of 16 px, which is already whole at scale 2.
  struct Case {
    float font_size;
    DefiniteLength line_height;
    float scale_factor;
    float snapped;
  } cases[] = {
      {13, DefiniteLength::fraction(1.25f), 1.5f, 16},  // 24.375 device pixels become 24
      {10, DefiniteLength::pixels(16.5f), 1, 16},       // halves go toward zero
      {10, DefiniteLength::pixels(16.51f), 1, 17},
      {10, DefiniteLength::rems(1.5f), 2, 24},
  };
  in_a_test_window([&](Window& window, App&) {
    for (const Case& c : cases) {
      window.paint_state().scale_factor = c.scale_factor;
      TextStyleRefinement style;
      style.font_size = AbsoluteLength::pixels(c.font_size);
      style.line_height = c.line_height;
      window.with_text_style(
          style, [&] { EXPECT_EQ(text_measure(window, "a")->line_height().value, c.snapped) << c.scale_factor; });
    }
  });
}

TEST(TextMeasureTest, AMeasureThatCannotComeOutDifferentlyIsAnsweredFromTheCell) {
  in_a_test_window([](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      auto text = text_measure(window, "aaaaa bbbbb ccccc ddddd eeeeee");  // 180 px
      EXPECT_EQ(measure(*text, window, std::nullopt, AvailableSpace::max_content()).width.value, 180);
      mark(*text);
      // The unwrapped text is 180 px wide, so room for 200 cannot change its size and the marked
      // measurement stays.
      Size<Pixels> roomy = measure(*text, window, std::nullopt, AvailableSpace::definite(200));
      EXPECT_EQ(roomy.width.value, 180);
      EXPECT_TRUE(answered_from_cell(*text));

      // Now the 180 px no longer fit: 24 glyphs, up to the space before the last word, take 144 px
      // of the first row and the last word goes to a second.
      Size<Pixels> narrow = measure(*text, window, std::nullopt, AvailableSpace::definite(150));
      EXPECT_EQ(narrow.width.value, 150);
      EXPECT_EQ(narrow.height.value, 40);
      EXPECT_FALSE(answered_from_cell(*text));
      EXPECT_TRUE(measurement(*text).wrapped);
      EXPECT_EQ(measurement(*text).wrap_width.value, 150);

      mark(*text);
      // A known width of 150 wraps just as an available width of 150 did, so the stored
      // measurement answers for both.
      measure(*text, window, 150, AvailableSpace::max_content());
      EXPECT_TRUE(answered_from_cell(*text));
      // At 160 the breaks would fall in the same places, but the wrap width differs from the
      // stored 150, and that alone makes it shape again.
      measure(*text, window, std::nullopt, AvailableSpace::definite(160));
      EXPECT_FALSE(answered_from_cell(*text));
    });
  });
}

TEST(TextMeasureTest, AClampedLineIsMeasuredAgainWithoutAWrapWidth) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement style = small_text();
    style.line_clamp = 1;
    window.with_text_style(style, [&] {
      auto text = text_measure(window, "aaaa bbbb");  // 54 px
      // The clamp keeps one row, so the height stays 20 while the width is the wrap width.
      Size<Pixels> clamped = measure(*text, window, std::nullopt, AvailableSpace::definite(30));
      EXPECT_EQ(clamped.width.value, 30);
      EXPECT_EQ(clamped.height.value, 20);
      // The clamped 30 px must not answer for unbounded room, where the full 9 * 6 = 54 px are
      // due.
      Size<Pixels> unbounded = measure(*text, window, std::nullopt, AvailableSpace::max_content());
      EXPECT_EQ(unbounded.width.value, 54);
      EXPECT_EQ(unbounded.height.value, 20);
    });
  });
}

TEST(TextMeasureTest, ATruncatedTextIsShapedAgainOnEveryMeasure) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement style = small_text();
    style.text_overflow = TextOverflow{TextOverflow::Kind::Truncate, SharedString("\u2026")};
    window.with_text_style(style, [&] {
      auto text = text_measure(window, "hello world");
      // Three letters and the ellipsis make 4 * 6 = 24 px, within the 30 px allowed.
      EXPECT_EQ(measure(*text, window, std::nullopt, AvailableSpace::definite(30)).width.value, 24);
      const TextMeasurement& stored = measurement(*text);
      EXPECT_TRUE(stored.truncated);
      EXPECT_EQ(stored.truncation_width.value, 30);
      ASSERT_EQ(stored.lines.size(), 1u);
      EXPECT_EQ(stored.lines[0].text.view(), "hel\u2026");
      // The length is in bytes of the text as cut, not of the original: 3 letters and 3 bytes of
      // ellipsis make 6.
      EXPECT_EQ(stored.text_len, std::string_view("hel\u2026").size());
      mark(*text);
      // Even the same width is not answered from the cell once the text has been truncated.
      measure(*text, window, std::nullopt, AvailableSpace::definite(30));
      EXPECT_FALSE(answered_from_cell(*text));
    });
  });
}

TEST(TextMeasureTest, AClampOfNoLinesLeavesTheEllipsisAlone) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement style = small_text();
    style.text_overflow = TextOverflow{TextOverflow::Kind::Truncate, SharedString("\u2026")};
    // With no lines allowed there is still one line to lay out, holding nothing but the ellipsis.
    style.line_clamp = 0;
    window.with_text_style(style, [&] {
      auto text = text_measure(window, "hello world");
      measure(*text, window, std::nullopt, AvailableSpace::definite(30));
      ASSERT_EQ(measurement(*text).lines.size(), 1u);
      EXPECT_EQ(measurement(*text).lines[0].text.view(), "\u2026");
    });
  });
}

}  // namespace
}  // namespace brix
