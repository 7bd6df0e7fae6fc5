/*
 * Checks where the aligned rows of a paragraph lie, how a line's box becomes a clip in device
 * pixels, and how many entries the glyph box cache keeps. The first test lays real texts out in a
 * test window, the second pushes a content mask and records the clip its painter is given, and the
 * third asks the test platform's text system for boxes.
 */
#include "framework/elements/text/text_paint.h"

#include <gtest/gtest.h>

#include "framework/testing/in_test_window.h"
#include "framework/testing/small_text_style.h"
#include "framework/testing/text_frames.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::in_a_test_window;
using testing::laid_out_text;
using testing::small_text;

Bounds<Pixels> box(float x, float y, float width, float height) {
  return {{Pixels(x), Pixels(y)}, {Pixels(width), Pixels(height)}};
}

// "aaa bbbbb" wraps at 40 px into "aaa " (24 px) and "bbbbb" (30 px), on 20 px lines.
TEST(TextPaintTest, AlignedBoundsCoverEveryVisualLineWhereItIsPlaced) {
  // The origin is (5, 7) throughout. Right aligned in 100 px, the 24 px row starts at 81 and the
  // 30 px row at 75, so the box is 75 to 105. With no align width the room is the line's own 60 px
  // and it stays at 5. The empty text keeps the height of one row.
  struct Case {
    const char* name;
    std::string_view text;
    TextAlign align;
    std::optional<float> align_width;
    Bounds<Pixels> bounds;
  } cases[] = {
      {"left", "aaa bbbbb", TextAlign::Left, 100, box(5, 7, 54, 40)},
      {"centred one line", "aaaaaaaaaa", TextAlign::Center, 100, box(25, 7, 60, 20)},
      {"centred lines", "aaa bbbbb", TextAlign::Center, 100, box(40, 7, 30, 40)},
      {"right", "aaa bbbbb", TextAlign::Right, 100, box(75, 7, 30, 40)},
      {"right in the line's own width", "aaaaaaaaaa", TextAlign::Right, std::nullopt, box(5, 7, 60, 20)},
      {"empty", "", TextAlign::Center, 100, box(5, 7, 0, 20)},
  };
  in_a_test_window([&](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      for (const Case& c : cases) {
        // The one-line texts are laid out unbounded.
        std::optional<float> wrap;
        if (c.text.find(' ') != std::string_view::npos) wrap = 40;
        TextLayout layout = laid_out_text(window, c.text, wrap);
        // The layout keeps the cell alive after this borrow has ended, so the reference holds for
        // the rest of the pass.
        const WrappedLine& line = (*layout->borrow())->lines[0];
        std::optional<Pixels> width;
        if (c.align_width) width = Pixels(*c.align_width);
        EXPECT_EQ(aligned_bounds({Pixels(5), Pixels(7)}, *line.layout, Pixels(20), c.align, width), c.bounds) << c.name;
      }
    });
  });
}

TEST(TextPaintTest, ALineIsClippedToWhatTheContentMaskShowsOfIt) {
  // The mask ends at 100, so a box from 90 to 110 keeps 10 px, which are 20 device pixels from
  // 180.
  struct Case {
    const char* name;
    Bounds<Pixels> bounds;
    std::optional<SceneBounds> clip;  // device pixels at scale 2
  } cases[] = {
      {"inside", box(10.3f, 10.6f, 20, 20), SceneBounds{{20, 21}, {41, 41}}},
      {"across the mask's edge", box(90, 90, 20, 20), SceneBounds{{180, 180}, {20, 20}}},
      {"wholly outside", box(150, 10, 20, 20), std::nullopt},
  };
  in_a_test_window([&](Window& window, App&) {
    window.paint_state().scale_factor = 2;
    window.push_content_mask(box(0, 0, 100, 100));
    for (const Case& c : cases) {
      // Starts out set, so that the case wholly outside passes only if the painter was called and
      // given no clip.
      std::optional<SceneBounds> clip{SceneBounds{}};
      base::Result<void> painted = paint_clipped_line(window, c.bounds, [&](const std::optional<SceneBounds>& given) {
        clip = given;
        return base::Result<void>{};
      });
      EXPECT_TRUE(painted.ok());
      EXPECT_EQ(clip, c.clip) << c.name;
    }
    window.pop_content_mask();
  });
}

TEST(TextPaintTest, TheGlyphBoxCacheKeepsTheSixteenFontsAndSizesAskedForLast) {
  in_a_test_window([](Window& window, App&) {
    TextSystem& text_system = *window.text_system().text_system();
    GlyphBoxCache cache;
    // Seventeen sizes go into a cache of sixteen, so size 1, asked for first, is the one to go and
    // size 10 stays.
    for (int size = 1; size <= 17; ++size) cache.glyph_box(text_system, FontId{0}, Pixels(static_cast<float>(size)));
    EXPECT_EQ(cache.size(), 16u);
    // The test platform's box is (-260, -245) by (1501, 1364) per 1000 units.
    EXPECT_EQ(cache.glyph_box(text_system, FontId{0}, Pixels(10)), text_system.bounding_box(FontId{0}, Pixels(10)));
    // 1501 units of 1000 at size 10 are 15.01 px.
    EXPECT_EQ(cache.glyph_box(text_system, FontId{0}, Pixels(10)).size.width.value, 15.01f);
  });
}

}  // namespace
}  // namespace brix
