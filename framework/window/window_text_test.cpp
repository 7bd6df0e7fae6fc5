/*
 * Exercises text state inside a test window: the text style stack, the line layout cache and the
 * indices that mark positions in the next frame's output. Lines shaped between frames go into the
 * current frame's cache, and a draw turns that into the previous frame, from which a recorded
 * range can be replayed. A range therefore refers to the frame just drawn, and must be recorded
 * again before each further draw.
 */
#include <gtest/gtest.h>

#include "framework/testing/in_test_window.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::in_a_test_window;

TEST(WindowTextTest, ARefinementAppliesForTheClosureOnly) {
  in_a_test_window([](Window& window, App&) {
    TextStyleRefinement centred;
    centred.text_align = TextAlign::Center;
    // The closure's return value passes through with_text_style, so size is the font size as
    // resolved while the refinement was in force.
    Pixels size = window.with_text_style(centred, [&] {
      EXPECT_EQ(window.text_align(), TextAlign::Center);
      return window.text_style()->font_size.to_pixels(Pixels(16));
    });
    EXPECT_EQ(size, Pixels(16));
    EXPECT_EQ(window.text_align(), TextAlign::Left);
    // With no refinement nothing is pushed, so the stack depth stays 0 even inside the closure.
    window.with_text_style(std::nullopt, [&] { EXPECT_EQ(window.text_style_stack().depth(), 0u); });
  });
}

TEST(WindowTextTest, EachDrawnFrameTurnsTheLineLayoutCacheOver) {
  in_a_test_window([](Window& window, App& app) {
    LineLayoutCache& cache = window.text_system().line_layout_cache();
    // The run length of 5 covers the five bytes of "hello".
    FontRun run{5, app.text_system()->resolve_font(Font{})};
    cache.layout_line(std::string_view("hello"), Pixels(12), std::span(&run, 1));
    // The line shaped above was current; drawing makes it a previous line, hence the count of 1.
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(cache.counts().previous_lines, 1u);
    window.draw(app).clear(app.element_arena());  // not asked for, held by nobody: dropped
    EXPECT_EQ(cache.counts().previous_lines, 0u);
  });
}

TEST(WindowTextTest, ARecordedRangeOfLayoutsSurvivesFramesThatReplayIt) {
  in_a_test_window([](Window& window, App& app) {
    LineLayoutCache& cache = window.text_system().line_layout_cache();
    FontRun run{5, app.text_system()->resolve_font(Font{})};
    auto shape = [&](std::string_view text) { return cache.layout_line(text, Pixels(12), std::span(&run, 1)); };

    // Indices taken before and after shaping bracket the layouts made in between, here exactly one
    // line.
    PrepaintIndex start = window.prepaint_index();
    std::shared_ptr<const LineLayout> hello = shape("hello");
    PrepaintIndex end = window.prepaint_index();
    EXPECT_EQ(end.line_layouts.lines - start.line_layouts.lines, 1u);
    window.draw(app).clear(app.element_arena());

    // Two more frames replay the range, each after other text that moves its positions.
    for (std::string_view other : {"ab", "abc"}) {
      // The other text takes position 0 of the new frame, so the replayed line lands at 1 and the
      // range becomes 1 to 2 whatever it was before.
      shape(other);
      PrepaintIndex replay_start = window.prepaint_index();
      window.text_system().reuse_layouts(start.line_layouts, end.line_layouts);
      PrepaintIndex replay_end = window.prepaint_index();
      EXPECT_EQ(replay_start.line_layouts.lines, 1u);
      EXPECT_EQ(replay_end.line_layouts.lines, 2u);
      // The next pass must replay from the positions in this frame, since the draw below makes it
      // the previous one and the older range no longer points into it.
      start = replay_start;
      end = replay_end;
      window.draw(app).clear(app.element_arena());
    }
    // This compares shared pointers, not contents: equality means the very layout object from the
    // first frame came through both replays.
    EXPECT_EQ(shape("hello"), hello) << "the layout was carried, never shaped again";
  });
}

TEST(WindowTextTest, AFontChangeVoidsRecordedRangesAndRollBackDropsMeasuredLayouts) {
  in_a_test_window([](Window& window, App& app) {
    LineLayoutCache& cache = window.text_system().line_layout_cache();
    FontRun run{5, app.text_system()->resolve_font(Font{})};
    auto shape = [&](std::string_view text) { cache.layout_line(text, Pixels(12), std::span(&run, 1)); };

    PrepaintIndex start = window.prepaint_index();
    shape("hello");
    PrepaintIndex end = window.prepaint_index();
    window.draw(app).clear(app.element_arena());
    // Bumping the generation stands in for a font change. Indices carry the generation they were
    // taken under, so a range from the drawn frame no longer matches and reuse_layouts adds
    // nothing.
    app.text_system()->font_generation()->fetch_add(1);
    PrepaintIndex replay_start = window.prepaint_index();
    EXPECT_NE(replay_start.line_layouts.font_generation, start.line_layouts.font_generation);
    window.text_system().reuse_layouts(start.line_layouts, end.line_layouts);
    EXPECT_EQ(window.prepaint_index(), replay_start) << "a range from before the change carries nothing";

    shape("kept");
    PrepaintIndex before_measure = window.prepaint_index();
    shape("measured");
    shape("only");
    // Truncating to the index drops "measured" and "only", shaped after it, and leaves "kept",
    // shaped before it, so the position equals before_measure again.
    window.text_system().truncate_layouts(before_measure.line_layouts);
    EXPECT_EQ(window.prepaint_index(), before_measure);
  });
}

// Checks differences rather than totals, so whatever the next frame already holds doesn't matter.
// One node, one hitbox and one tab stop each move their own counter by one, while the line layouts
// stay put because no text is shaped.
TEST(WindowTextTest, OutputIndicesCountWhatTheNextFrameHolds) {
  in_a_test_window([](Window& window, App& app) {
    PrepaintIndex before = window.prepaint_index();
    PaintIndex paint_before = window.paint_index();
    window.next_dispatch_tree().push_node();
    window.insert_hitbox(Bounds<Pixels>{{Pixels(0), Pixels(0)}, {Pixels(10), Pixels(10)}}, 0);
    FocusHandle focus(app.focus_handles());
    window.next_tab_stops().insert(focus);
    PrepaintIndex after = window.prepaint_index();
    PaintIndex paint_after = window.paint_index();
    EXPECT_EQ(after.dispatch_nodes, before.dispatch_nodes + 1);
    EXPECT_EQ(after.hitboxes, before.hitboxes + 1);
    EXPECT_EQ(paint_after.tab_stops, paint_before.tab_stops + 1);
    EXPECT_EQ(after.line_layouts, before.line_layouts);
  });
}

}  // namespace
}  // namespace brix
