#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/elements/div/scroll_handle.h"

namespace brix {
namespace {

Bounds<Pixels> viewport(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

TEST(ScrollClampTest, OffsetsStayWithinTheContentBeyondThePadding) {
  struct Case {
    const char* name;
    float stored_y;
    float content_height;
    float padding_top;
    float scale;
    float expected_y;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : std::vector<Case>{
           {"shorter content pulls the offset back to 0", -50, 100, 0, 1, 0},
           {"an offset beyond the end is pulled back to the end", -1000, 500, 0, 1, -300},
           {"an offset within range stays", -120, 500, 0, 1, -120},
           {"a positive offset becomes 0", 30, 500, 0, 1, 0},
           {"padding of 10.5 counts 10 at scale 1", -50, 200, 10.5f, 1, -10},
           {"padding of 10.5 counts 10.5 at scale 2", -50, 200, 10.5f, 2, -10.5f},
           {"a range of 99.996 is stored as 100", -200, 299.996f, 0, 1, -100},
           {"a range that is not a number counts as 0", -50, nan, 0, 1, 0},
       }) {
    Style style;
    style.overflow = {Overflow::Visible, Overflow::Scroll};
    style.padding.top = DefiniteLength::pixels(c.padding_top);
    auto cell = std::make_shared<ScrollOffsetCell>(Point<Pixels>{Pixels(0), Pixels(c.stored_y)});
    Point<Pixels> offset = clamp_scroll_offset(
        cell, nullptr, {style, viewport(0, 0, 100, 200), {Pixels(100), Pixels(c.content_height)}, c.scale, Pixels(16)});
    EXPECT_EQ(offset.y.value, c.expected_y) << c.name;
    EXPECT_EQ(cell->borrow()->y.value, c.expected_y) << c.name;
  }
  Style style;
  EXPECT_EQ(clamp_scroll_offset(nullptr, nullptr, {style, viewport(0, 0, 10, 10), {}, 1, Pixels(16)}),
            (Point<Pixels>{}));
}

TEST(ScrollClampTest, HandlesScrollToTheBottomAndRecordTheExtent) {
  Style style;
  style.overflow = {Overflow::Visible, Overflow::Scroll};
  ScrollHandle handle;
  std::shared_ptr<ScrollOffsetCell> cell = handle.state().borrow()->offset;
  *cell->borrow_mut() = {Pixels(0), Pixels(-10)};
  handle.state().borrow_mut()->scroll_to_bottom = true;
  Point<Pixels> offset =
      clamp_scroll_offset(cell, &handle, {style, viewport(5, 5, 100, 200), {Pixels(100), Pixels(500)}, 1, Pixels(16)});
  EXPECT_EQ(offset.y.value, -300);
  auto record = handle.state().borrow();
  EXPECT_FALSE(record->scroll_to_bottom);
  EXPECT_EQ(record->max_offset, (Size<Pixels>{Pixels(0), Pixels(300)}));
  EXPECT_EQ(record->bounds, viewport(5, 5, 100, 200));
  EXPECT_EQ(record->overflow, style.overflow);
}

TEST(ScrollClampTest, PendingRequestsBringChildrenIntoView) {
  struct Case {
    const char* name;
    PendingScroll request;
    Overflow overflow_y;
    float stored_y;
    float expected_y;
  };
  // Children of a 100 px high viewport at y = 0: 0-50, 50-100, 100-250 (taller), 300-350.
  const std::vector<Bounds<Pixels>> children{viewport(0, 0, 100, 50), viewport(0, 50, 100, 50), viewport(0, 100, 100, 150),
                                             viewport(0, 300, 100, 50)};
  for (const Case& c : std::vector<Case>{
           {"a visible child leaves the offset", {1, ScrollStrategy::Nearest}, Overflow::Scroll, 0, 0},
           {"a taller child aligns its top", {2, ScrollStrategy::Nearest}, Overflow::Scroll, 0, -100},
           {"a child below aligns its bottom", {3, ScrollStrategy::Nearest}, Overflow::Scroll, 0, -250},
           {"a child above aligns its top", {0, ScrollStrategy::Nearest}, Overflow::Scroll, -60, 0},
           {"nearest needs vertical scrolling", {3, ScrollStrategy::Nearest}, Overflow::Hidden, 0, 0},
           {"top aligns even without vertical scrolling", {1, ScrollStrategy::Top}, Overflow::Hidden, 0, -50},
           {"the last child's top is limited by the range", {3, ScrollStrategy::Top}, Overflow::Scroll, 0, -250},
       }) {
    Style style;
    style.overflow = {Overflow::Visible, c.overflow_y};
    ScrollHandle handle;
    std::shared_ptr<ScrollOffsetCell> cell = handle.state().borrow()->offset;
    *cell->borrow_mut() = {Pixels(0), Pixels(c.stored_y)};
    handle.state().borrow_mut()->child_bounds = children;
    handle.state().borrow_mut()->pending_scroll = c.request;
    Point<Pixels> offset =
        clamp_scroll_offset(cell, &handle, {style, viewport(0, 0, 100, 100), {Pixels(100), Pixels(350)}, 1, Pixels(16)});
    EXPECT_EQ(offset.y.value, c.expected_y) << c.name;
    EXPECT_FALSE(handle.state().borrow()->pending_scroll) << c.name;
  }
}

TEST(ScrollClampTest, ARequestForAChildNotYetThereStaysPending) {
  Style style;
  ScrollHandle handle;
  handle.state().borrow_mut()->pending_scroll = PendingScroll{4, ScrollStrategy::Top};
  std::shared_ptr<ScrollOffsetCell> cell = handle.state().borrow()->offset;
  clamp_scroll_offset(cell, &handle, {style, viewport(0, 0, 100, 100), {Pixels(100), Pixels(100)}, 1, Pixels(16)});
  EXPECT_TRUE(handle.state().borrow()->pending_scroll);
}

TEST(OverflowMaskTest, ClippedAxesSpanTheBoundsAndTheOtherTheInsideOfAVisibleBorder) {
  struct Case {
    Overflow x;
    Overflow y;
    bool visible_border;
    std::optional<Bounds<Pixels>> mask;
  };
  for (const Case& c : std::vector<Case>{
           {Overflow::Visible, Overflow::Visible, true, std::nullopt},
           {Overflow::Hidden, Overflow::Visible, true, viewport(0, 2, 100, 46)},
           {Overflow::Visible, Overflow::Clip, true, viewport(2, 0, 96, 50)},
           {Overflow::Scroll, Overflow::Hidden, true, viewport(2, 2, 96, 46)},
           {Overflow::Scroll, Overflow::Hidden, false, viewport(0, 0, 100, 50)},
       }) {
    Style style;
    style.overflow = {c.x, c.y};
    style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength::pixels(2));
    style.border_color = Hsla{0, 0, 0, c.visible_border ? 1.0f : 0.0f};
    EXPECT_EQ(overflow_mask(style, viewport(0, 0, 100, 50), Pixels(16)), c.mask) << int(c.x) << int(c.y);
  }
}

}  // namespace
}  // namespace brix
