/*
 * Checks where underlines, strike lines and backgrounds land by drawing text in a test window and
 * reading the primitives left in the scene. Most cases go through a whole StyledText frame, whose
 * strokes or quads are sorted so that the order of painting does not matter to the comparison.
 * Alignment and pixel snapping are tested by calling the painting functions directly, and a last
 * test covers the rounding of the window's line height. The expected numbers rest on the test
 * platform's fixed glyph metrics.
 */
#include "framework/elements/text/line_paint.h"

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "framework/elements/text/text_element.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/small_text_style.h"
#include "framework/testing/text_frames.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::draw_root;
using testing::in_a_test_window;
using testing::small_text;

const Hsla kUnderlineRed{0, 1, 0.5f, 1};
const Hsla kRunBlue{0.66f, 1, 0.5f, 1};

// A device-pixel stroke as (x, y, width, height), in the order of the picture: top down.
using Stroke = std::tuple<float, float, float, float>;
// Strike lines are found here as well, because they are inserted into the scene as straight
// underlines.
std::vector<Stroke> strokes(const Scene& scene) {
  std::vector<Stroke> out;
  for (const Underline& u : scene.underlines) {
    out.emplace_back(u.bounds.origin.x, u.bounds.origin.y, u.bounds.size.width, u.bounds.size.height);
  }
  // Compares y before x; the tuples' own order would put x first.
  std::sort(out.begin(), out.end(), [](const Stroke& a, const Stroke& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return out;
}

std::vector<Stroke> quads_of(const Scene& scene) {
  std::vector<Stroke> out;
  for (const Quad& q : scene.quads) {
    out.emplace_back(q.bounds.origin.x, q.bounds.origin.y, q.bounds.size.width, q.bounds.size.height);
  }
  // Sorted by x, then y, unlike strokes(): quads that start at the same x come out top down.
  std::sort(out.begin(), out.end());
  return out;
}

// Draws the runs over the text as the root of a frame `width` wide, in 10 px glyphs 6 px wide
// on 20 px lines, and answers the frame's scene.
template <class MakeRuns>
const Scene& drawn_text(Window& window, App& app, std::string_view text, float width, MakeRuns make_runs) {
  // The arena and its scope are set up before the element is made and outlive the drawing. The
  // scene returned belongs to the window, not to the arena.
  Arena arena{kElementArenaChunkSize};
  ElementArenaScope scope{arena};
  // The small style is in force both while the runs are made from it and while the text is drawn.
  window.with_text_style(small_text(), [&] {
    std::vector<TextRun> runs = make_runs(*window.text_style());
    draw_root(AnyElement(StyledText(SharedString(text)).with_runs(std::move(runs))), width, 200, window, app);
  });
  return window.next_frame().scene;
}

// The glyphs of the test platform sit on a baseline 13.75 px below the top of a 20 px line
// (ascent 10.25 and descent 2.75 at 10 px): underlines 15.45 px down, strike lines 9.44 px.
TEST(LinePaintTest, AnUnderlineAndAStrikeLineFollowEveryVisualLine) {
  // Each wrapped line ends where the next line's first glyph would have stood, so the space before
  // the break counts: "aaa " is 4 glyphs, 24 px, while "ccc" is 18 px.
  in_a_test_window([](Window& window, App& app) {
    // "aaa bbb ccc" 40 px wide wraps before "bbb" and before "ccc".
    const Scene& scene = drawn_text(window, app, "aaa bbb ccc", 40, [](const TextStyle& style) {
      // A single run covers all 11 bytes, so at each wrap both decorations end and are taken up
      // again on the next visual line.
      TextRun run = style.to_run(11);
      run.underline = UnderlineStyle{Pixels(1), kUnderlineRed, false};
      run.strikethrough = StrikethroughStyle{Pixels(1), std::nullopt};
      return std::vector<TextRun>{run};
    });
    // The line tops are 0, 20 and 40. Each line gives its strike line first, at 9.44 px snapped to
    // 9, then its underline, at 15.45 px snapped to 15.
    EXPECT_EQ(strokes(scene),
              (std::vector<Stroke>{
                  {0, 9, 24, 1}, {0, 15, 24, 1}, {0, 29, 24, 1}, {0, 35, 24, 1}, {0, 49, 18, 1}, {0, 55, 18, 1}}));
    // The strike line names no colour: it takes the text's.
    for (const Underline& u : scene.underlines) {
      // The tops 15, 35 and 55 pick out the underlines; the other strokes are strike lines. The
      // text colour is read outside drawn_text's style scope, so small_text() has to leave the
      // colour unchanged.
      EXPECT_EQ(u.color, u.bounds.origin.y == 15 || u.bounds.origin.y == 35 || u.bounds.origin.y == 55
                             ? kUnderlineRed
                             : window.text_style()->color);
    }
  });
}

// An underline carries on into the next run only if that run names a colour and the colour,
// thickness and waviness all agree. Two underlines without a colour stay apart, since each takes
// the colour of its own run.
TEST(LinePaintTest, NeighbouringRunsShareAnUnderlineOnlyWhenTheyNameTheSameOne) {
  struct Case {
    const char* name;
    std::optional<UnderlineStyle> first;
    std::optional<UnderlineStyle> second;
    std::vector<Stroke> underlines;
  } cases[] = {
      {"same colour and thickness",
       UnderlineStyle{Pixels(1), kUnderlineRed, false},
       UnderlineStyle{Pixels(1), kUnderlineRed, false},
       {{0, 15, 36, 1}}},
      {"another thickness",
       UnderlineStyle{Pixels(1), kUnderlineRed, false},
       UnderlineStyle{Pixels(2), kUnderlineRed, false},
       {{0, 15, 18, 1}, {18, 15, 18, 2}}},
      {"another colour",
       UnderlineStyle{Pixels(1), kUnderlineRed, false},
       UnderlineStyle{Pixels(1), kRunBlue, false},
       {{0, 15, 18, 1}, {18, 15, 18, 1}}},
      {"no colour named",
       UnderlineStyle{Pixels(1), std::nullopt, false},
       UnderlineStyle{Pixels(1), std::nullopt, false},
       {{0, 15, 18, 1}, {18, 15, 18, 1}}},
      {"only the first", UnderlineStyle{Pixels(1), kUnderlineRed, false}, std::nullopt, {{0, 15, 18, 1}}},
      {"wavy, three thicknesses high", UnderlineStyle{Pixels(1), kUnderlineRed, true}, std::nullopt, {{0, 15, 18, 3}}},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App& app) {
      const Scene& scene = drawn_text(window, app, "aaabbb", 100, [&](const TextStyle& style) {
        // Each run is 3 glyphs, 18 px, so a shared underline is 36 px wide and a separate second
        // one starts at x 18.
        std::vector<TextRun> runs{style.to_run(3), style.to_run(3)};
        runs[0].underline = c.first;
        runs[1].underline = c.second;
        // The text colours differ in every case, so the first case also shows that text colour
        // alone does not split an underline that names its own.
        runs[1].color = kRunBlue;
        return runs;
      });
      EXPECT_EQ(strokes(scene), c.underlines) << c.name;
      // An underline that names no colour takes its run's text colour.
      if (!c.first->color) {
        // Checked before indexing. The scene's own order is used here: the first run's underline
        // is painted when the second run begins, so it comes first. Every case sets the first
        // underline, which makes the dereference above valid.
        ASSERT_EQ(scene.underlines.size(), 2u);
        EXPECT_EQ(scene.underlines[0].color, window.text_style()->color) << c.name;
        EXPECT_EQ(scene.underlines[1].color, kRunBlue) << c.name;
      }
    });
  }
}

// A background quad is as high as the line, and the undecorated "aaa " leaves none, so the first
// quad starts at y 20.
TEST(LinePaintTest, BackgroundsAreOneQuadPerStretchOfEqualColourOnEachVisualLine) {
  in_a_test_window([](Window& window, App& app) {
    const Scene& scene = drawn_text(window, app, "aaa bbb ccc", 40, [](const TextStyle& style) {
      // "bbb " and "ccc" in two runs of one background.
      std::vector<TextRun> runs{style.to_run(4), style.to_run(4), style.to_run(3)};
      // The third run begins exactly at the wrap, at byte 8, where the second ends. The stretch is
      // therefore not resumed by the wrap; entering the third run starts the second quad.
      runs[1].background_color = kRunBlue;
      runs[2].background_color = kRunBlue;
      runs[2].color = kUnderlineRed;
      return runs;
    });
    EXPECT_EQ(quads_of(scene), (std::vector<Stroke>{{0, 20, 24, 20}, {0, 40, 18, 20}}));
  });
}

// Alignment shifts each visual line by its own width, 24 px for "aaa " and 18 px for "bbb", not by
// the width of the whole text.
TEST(LinePaintTest, VisualLinesAreAlignedEachInItsOwnWidth) {
  struct Case {
    TextAlign align;
    std::vector<float> starts;  // of the underline on each visual line
  } cases[] = {
      {TextAlign::Left, {0, 0}},
      {TextAlign::Center, {38, 41}},  // (100 - 24) / 2 and (100 - 18) / 2
      {TextAlign::Right, {76, 82}},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App&) {
      window.with_text_style(small_text(), [&] {
        TextRun run = window.text_style()->to_run(7);
        run.underline = UnderlineStyle{Pixels(1), kUnderlineRed, false};
        // The text wraps at 40 px but is aligned within the 100 px given to LinePaint below; the
        // two widths are independent.
        TextLayout layout = testing::laid_out_text(window, "aaa bbb", 40, {}, {run});
        const TextMeasurement& text = **layout->borrow();
        const WrappedLine& line = text.lines[0];
        // One boundary makes two visual lines, as many as there are expected starts.
        ASSERT_EQ(line.layout->wrap_boundaries.size(), 1u);
        std::vector<float> starts;
        LinePaint paint{Pixels(20),
                        *line.layout->unwrapped_layout,
                        {line.decoration_runs.data(), line.decoration_runs.size()},
                        line.layout->wrap_boundaries,
                        {},
                        Pixels(100),
                        c.align};
        // Stands in for the real underline painter and keeps only x. It is called once per visual
        // line: at the wrap, then at the end of the line.
        auto underline = [&](Pixels x, Pixels, Pixels, const UnderlineStyle&, Window&) -> base::Result<void> {
          starts.push_back(x.value);
          return {};
        };
        ASSERT_TRUE(paint_line_glyphs(window, std::nullopt, paint, underline).ok());
        EXPECT_EQ(starts, c.starts);
      });
    });
  }
}

// In turn the cases show opacity multiplying the alpha, opacity 2 leaving the alpha at 1, a 0.3 px
// stroke widened to one device pixel, and a line of no width.
TEST(LinePaintTest, StrikeLinesSnapToDevicePixelsAndFadeWithTheWindow) {
  struct Case {
    float opacity;
    float thickness;
    float width;
    float alpha;
    float device_thickness;
    float device_width;
  } cases[] = {
      {0.5f, 1, 10, 0.5f, 1, 10},
      {2, 1, 10, 1, 1, 10},
      {1, 0.3f, 10, 1, 1, 10},
      {1, 1, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App&) {
      // Has to come before the painting, which reads the window's opacity as it makes the stroke.
      window.set_element_opacity(c.opacity);
      paint_straight_line(window, {Pixels(1.5f), Pixels(2.5f)}, Pixels(c.width),
                          StrikethroughStyle{Pixels(c.thickness), kUnderlineRed});
      const std::vector<Underline>& lines = window.next_frame().scene.underlines;
      // A line of no width covers nothing: the scene keeps no such primitive.
      if (c.device_width == 0) {
        EXPECT_TRUE(lines.empty());
        // Leaves this case's callback only; the checks below index the first stroke, which does
        // not exist here.
        return;
      }
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].bounds.origin.x, 1);  // halves toward zero
      EXPECT_EQ(lines[0].bounds.origin.y, 2);
      EXPECT_EQ(lines[0].color.a, c.alpha);
      EXPECT_EQ(lines[0].thickness, c.device_thickness);
      EXPECT_EQ(lines[0].bounds.size.width, c.device_width);
      // The strike style has no waviness, so the stroke must come out straight.
      EXPECT_EQ(lines[0].wavy, 0u);
    });
  }
}

TEST(LinePaintTest, TheWindowsLineHeightIsInWholePixels) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement style;
    // One rem is 16 px here, and 1.5 times that is exactly 24.
    style.font_size = AbsoluteLength::rems(1);
    style.line_height = DefiniteLength::fraction(1.5f);
    // The refinement lasts only for this callback. The check after it sees the default style
    // again, whose 25.89 px are rounded to 26.
    window.with_text_style(style, [&] { EXPECT_EQ(window.line_height(), 24); });
    // The default's golden ratio of 16 px, 25.89 px.
    EXPECT_EQ(window.line_height(), 26);
  });
}

}  // namespace
}  // namespace brix
