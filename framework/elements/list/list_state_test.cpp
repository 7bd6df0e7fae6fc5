/*
 * Checks the scroll position arithmetic of a list without drawing a frame. A helper writes item
 * heights, a viewport and insets straight into the shared state, standing in for what a layout
 * would have left there; the tests then scroll, splice, reveal or drag and compare the resulting
 * item index and offset. The handle and the borrowed data are the same list, so a change through
 * one shows in the other, and a borrow held in a test must end before a method that borrows for
 * itself is called. The wheel tests call the handler directly and use the fixture for the window
 * and app it needs.
 */
#include "framework/elements/list/list_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/elements/list/list.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

constexpr float kViewport = 100;

// A list whose items were measured at these heights (width 50), last laid out in a viewport
// of 100 × 100 at the origin.
ListState measured_list(const std::vector<float>& heights, ListGravity gravity = ListGravity::Top) {
  ListState state(heights.size(), gravity, 0);
  // The guard writes through to the cell that the returned handle shares, so the caller receives
  // the filled state. It is released when the function returns.
  auto list = state.cell().borrow_mut();
  std::vector<ListEntry> entries;
  for (float h : heights) entries.push_back(ListEntry::measured({Pixels(50), Pixels(h)}));
  list->entries = ListEntries::from_items(std::move(entries));
  // The viewport is 100 wide while the items are 50, so a test can tell which of the two widths a
  // result uses.
  list->last_bounds = Bounds<Pixels>{{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(kViewport)}};
  list->last_insets = Edges<float>{};
  return state;
}

uint64_t version_of(const ListState& state) { return state.version()->counter; }

TEST(ListStateTest, ANewListStartsAtItsGravitysEnd) {
  ListState top = measured_list({60, 60, 60});
  EXPECT_EQ(top.scroll_position(), (ListPosition{0, 0}));
  EXPECT_EQ(top.scrollbar_offset().y.value, 0);
  ListState bottom = measured_list({60, 60, 60}, ListGravity::Bottom);
  // With no scroll top set, gravity Bottom answers (count, 0). The height before index 3 is 180,
  // yet the scrollbar offset stops at 80, the furthest the content can scroll.
  EXPECT_EQ(bottom.scroll_position(), (ListPosition{3, 0}));
  EXPECT_EQ(bottom.scrollbar_offset().y.value, -(180 - kViewport));
  EXPECT_EQ(bottom.scrollbar_max_offset().height.value, 180 - kViewport);
}

TEST(ListStateTest, AnItemWithoutASizeCountsNothing) {
  ListState state(4, ListGravity::Top, 0);
  EXPECT_EQ(state.cell().borrow()->total_height(), 0);
  // Items 0 and 2 stay without any size, item 1 is measured at 30 and item 3 has only a hint of 5.
  // Hints count towards the height, giving 35, but not towards the measured count.
  std::vector<MeasuredListEntry> batch{{1, ListEntry::measured({Pixels(10), Pixels(30)})},
                                       {3, ListEntry::unmeasured(Size<Pixels>{Pixels(10), Pixels(5)})}};
  // The mutable borrow is a temporary that ends with this statement, which lets the next line
  // borrow again.
  ListMeasure::remeasure(*state.cell().borrow_mut(), batch);
  auto list = state.cell().borrow();
  EXPECT_EQ(list->total_height(), 35);
  EXPECT_EQ(list->entries.summary().measured_count, 1u);
  EXPECT_TRUE(list->entries.summary().has_unhinted);
  EXPECT_EQ(list->height_before(3), 30);
}

TEST(ListStateTest, SplicesMoveTheScrollTopWithItsItems) {
  struct Case {
    const char* name;
    uint64_t start, end, count;
    ListPosition after;
  };
  // Each case starts 7 pixels into item 5. Three items inserted before it give index 8, and two
  // removed give 3. When item 5 itself is replaced, the position falls to the start of the range
  // with offset 0, as the 7 pixels belonged to an item that is gone.
  for (const Case& c : std::vector<Case>{
           {"inserted before", 1, 1, 3, {8, 7}},
           {"removed before", 0, 2, 0, {3, 7}},
           {"replaced around it", 4, 6, 1, {4, 0}},
           {"after it", 6, 8, 5, {5, 7}},
           {"given backwards inserts only", 2, 1, 2, {7, 7}},
       }) {
    ListState state = measured_list(std::vector<float>(10, 20));
    state.scroll_by_pixels(5 * 20 + 7);
    ASSERT_EQ(state.scroll_position(), (ListPosition{5, 7}));
    state.splice_items(c.start, c.end, c.count);
    EXPECT_EQ(state.scroll_position(), c.after) << c.name;
  }
}

TEST(ListStateTest, ScrollingByNothingChangesNothing) {
  ListState state = measured_list({60, 60});
  uint64_t before = version_of(state);
  state.scroll_by_pixels(0);
  EXPECT_EQ(version_of(state), before);
  // The content is 120 tall and could scroll only 20 in this viewport, yet 70 is accepted as 10
  // into item 1. Scrolling by pixels stops at the start but does not hold at the last full
  // viewport.
  state.scroll_by_pixels(70);
  EXPECT_GT(version_of(state), before);
  EXPECT_EQ(state.scroll_position(), (ListPosition{1, 10}));
  // Back past the start stops at it.
  state.scroll_by_pixels(-500);
  EXPECT_EQ(state.scroll_position(), (ListPosition{0, 0}));
}

TEST(ListStateTest, RevealingAnItemBringsItsNearEdgeIntoView) {
  ListState state = measured_list(std::vector<float>(10, 30));
  // Below: its bottom at the viewport's bottom (item 5 ends at 180; 80 is 20 into item 2).
  state.reveal_item(5);
  EXPECT_EQ(state.scroll_position(), (ListPosition{2, 20}));
  // Already in view below the top: nothing moves.
  state.reveal_item(3);
  EXPECT_EQ(state.scroll_position(), (ListPosition{2, 20}));
  // Above: its top at the top.
  state.reveal_item(1);
  EXPECT_EQ(state.scroll_position(), (ListPosition{1, 0}));
}

TEST(ListStateTest, RevealingAnItemWhollyInViewNeverScrollsBack) {
  // Items of 100 in a viewport of 100 + 50: from 80 into item 5, item 6 (500 to 700) ends
  // at 700 and is wholly in view only when the top is at 550, 50 into item 5, above the top.
  ListState state = measured_list(std::vector<float>(10, 100));
  {
    // The block ends this borrow before the reveal, which needs its own.
    auto list = state.cell().borrow_mut();
    list->last_bounds->size.height = Pixels(150);
    set_scroll_top(*list, ListPosition{5, 80});
  }
  state.reveal_item(6);
  EXPECT_EQ(state.scroll_position(), (ListPosition{5, 80}));
  // One further down does move it: its bottom, 800, to the viewport's bottom.
  state.reveal_item(7);
  // The bottom of item 7 is at 800, so the top goes to 800 - 150 = 650, which is 50 into item 6.
  EXPECT_EQ(state.scroll_position(), (ListPosition{6, 50}));
}

TEST(ListStateTest, ItemBoundsFollowTheScrollPosition) {
  ListState state = measured_list({40, 40, 40});
  state.scroll_by_pixels(50);
  // Item 0 lies wholly above the scroll top and index 3 is past the last item, so neither has
  // bounds. Item 1 starts 10 above the viewport, and the width is that of the viewport, not the
  // item's 50.
  EXPECT_EQ(state.item_bounds(0), std::nullopt);
  EXPECT_EQ(state.item_bounds(1), (Bounds<Pixels>{{Pixels(0), Pixels(-10)}, {Pixels(100), Pixels(40)}}));
  EXPECT_EQ(state.item_bounds(2), (Bounds<Pixels>{{Pixels(0), Pixels(30)}, {Pixels(100), Pixels(40)}}));
  EXPECT_EQ(state.item_bounds(3), std::nullopt);
}

TEST(ListStateTest, ADragToTheEndAttachesToTheTail) {
  ListState state = measured_list(std::vector<float>(10, 30));
  state.set_tail_follow(true);
  state.begin_scrollbar_drag();
  // The end is 200 down: 199.5 is within a pixel of it.
  state.scroll_from_scrollbar({Pixels(0), Pixels(-199.5f)});
  EXPECT_EQ(state.cell().borrow()->tail_follow, ListTailFollow::AtEnd);
  // The position becomes the item count with offset 0, not the 19.5 pixels into item 6 that the
  // thumb's offset alone would give.
  EXPECT_EQ(state.scroll_position(), (ListPosition{10, 0}));
  // Dragged away: still on, but no longer at the end.
  state.scroll_from_scrollbar({Pixels(0), Pixels(-45)});
  EXPECT_EQ(state.cell().borrow()->tail_follow, ListTailFollow::Away);
  EXPECT_EQ(state.scroll_position(), (ListPosition{1, 15}));
  state.end_scrollbar_drag();
}

TEST(ListStateTest, RemeasuringKeepsSizesAsHintsAndAnchorsTheScrollTop) {
  ListState state = measured_list({120, 120, 120});
  state.scroll_by_pixels(120 + 30);
  state.remeasure_range(1, 2, true);
  auto list = state.cell().borrow();
  EXPECT_EQ(list->anchor.kind, ScrollAnchorKind::Fraction);
  // The scroll top stood 30 into an item of 120, so 30 / 120 = 0.25 is kept and can be applied to
  // whatever height the item gets next.
  EXPECT_EQ(list->anchor.value, 0.25f);
  EXPECT_FALSE(list->entries.item(1)->is_measured());
  EXPECT_EQ(list->entries.item(1)->known_size()->height.value, 120);
  EXPECT_TRUE(list->entries.item(2)->is_measured());
  // The stale item still counts its hinted 120, so the content does not shrink while it waits to
  // be measured.
  EXPECT_EQ(list->total_height(), 360);
}

TEST(ListStateTest, TheEndStateTellsWhetherTheLastLayoutCouldScrollFurther) {
  struct Case {
    const char* name;
    std::vector<float> heights;
    std::optional<ListPosition> top;
    ListEndState state;
    ListGravity gravity = ListGravity::Top;
    float top_inset = 0;
  };
  // Three items of 60 in the viewport of 100 scroll 80 at most.
  const std::vector<float> three{60, 60, 60};
  // The furthest scroll is 180 - 100 = 80: offset 19 in item 1 is 79 and falls short, offset 20
  // reaches it. A top inset of 10 raises the limit to 90, so the same position is no longer the
  // end. Content that fits the viewport has nothing to scroll and answers Unknown.
  for (const Case& c : std::vector<Case>{
           {"at the top", three, ListPosition{0, 0}, ListEndState::NotAtEnd},
           {"a pixel short of the end", three, ListPosition{1, 19}, ListEndState::NotAtEnd},
           {"at the end", three, ListPosition{1, 20}, ListEndState::AtEnd},
           {"past the end", three, ListPosition{2, 0}, ListEndState::AtEnd},
           {"the insets scroll too", three, ListPosition{1, 20}, ListEndState::NotAtEnd, ListGravity::Top, 10},
           {"anchored at the end", three, std::nullopt, ListEndState::AtEnd, ListGravity::Bottom},
           {"exactly the viewport's height", {50, 50}, ListPosition{0, 0}, ListEndState::Unknown},
           {"shorter than the viewport", {30}, ListPosition{0, 0}, ListEndState::Unknown},
       }) {
    ListState state = measured_list(c.heights, c.gravity);
    auto list = state.cell().borrow_mut();
    // Without a given position the scroll top stays absent, which leaves the gravity's default in
    // force.
    if (c.top) set_scroll_top(*list, c.top);
    list->last_insets->top = c.top_inset;
    EXPECT_EQ(end_state(*list), c.state) << c.name;
  }
  ListState unknown = measured_list(three);
  // The appended item has no size or hint, so the total height, and with it the end, cannot be
  // known.
  unknown.splice_items(3, 3, 1);
  EXPECT_EQ(end_state(*unknown.cell().borrow()), ListEndState::Unknown) << "an item of unknown height";
  ListState unlaid = measured_list(three);
  unlaid.cell().borrow_mut()->last_bounds.reset();
  EXPECT_EQ(end_state(*unlaid.cell().borrow()), ListEndState::Unknown) << "never laid out";
}

using ListWheelStateTest = testing::ElementTestFixture;

TEST_F(ListWheelStateTest, WheelScrollsWaitForThePrepaintAfterAReset) {
  ListState state = measured_list(std::vector<float>(10, 30));
  std::vector<ListScrolled> heard;
  state.set_scroll_listener([&](const ListScrolled& event, ElementWindow&, App&) { heard.push_back(event); });
  state.reset_items(10);
  {
    auto list = state.cell().borrow_mut();
    // The reset forgot the sizes, so measured entries are put back by hand. The pending flag stays
    // set, which makes it the only thing holding the first wheel event off.
    std::vector<ListEntry> entries(10, ListEntry::measured({Pixels(50), Pixels(30)}));
    list->entries = ListEntries::from_items(std::move(entries));
    handle_wheel_scroll(*list, {0, 0}, kViewport, {Pixels(0), Pixels(-40)}, window.view, window, app);
    EXPECT_FALSE(list->scroll_top);
    // Clears by hand the flag that holds wheel scrolls until the next prepaint, as no frame is
    // drawn here.
    list->reset_pending = false;
    handle_wheel_scroll(*list, {0, 0}, kViewport, {Pixels(0), Pixels(-40)}, window.view, window, app);
    EXPECT_EQ(list->scroll_top, (ListPosition{1, 10}));
    // Past the end: held at the last full viewport.
    handle_wheel_scroll(*list, {0, 0}, kViewport, {Pixels(0), Pixels(-1000)}, window.view, window, app);
    // Counted again from the shown (0, 0), not from the previous result. The limit is 300 - 100 =
    // 200, which is 20 into item 6.
    EXPECT_EQ(list->scroll_top, (ListPosition{6, 20}));
  }
  // The event held off after the reset told the listener nothing.
  ASSERT_EQ(heard.size(), 2u);
  // The range shown before the scroll: items 0 to 3 fill the 100 pixels.
  EXPECT_EQ(heard[0].visible_start, 0u);
  // The end is exclusive: three items cover only 90 of the 100 pixels, so item 3 is partly visible
  // and counts.
  EXPECT_EQ(heard[0].visible_end, 4u);
  EXPECT_EQ(heard[0].count, 10u);
  EXPECT_TRUE(heard[0].is_scrolled);
}

TEST_F(ListWheelStateTest, TheVisibleRangeOfContentShorterThanTheViewportEndsAtTheCount) {
  ListState state = measured_list({30, 30});
  std::optional<ListScrolled> heard;
  state.set_scroll_listener([&](const ListScrolled& event, ElementWindow&, App&) { heard = event; });
  // The listener runs while this statement still holds the mutable borrow, so it only records the
  // event and leaves the list alone.
  handle_wheel_scroll(*state.cell().borrow_mut(), {0, 0}, kViewport, {Pixels(0), Pixels(-40)}, window.view, window,
                      app);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->visible_start, 0u);
  EXPECT_EQ(heard->visible_end, 2u);
  // Content of 60 in a viewport of 100 cannot scroll, so the position stays put although the
  // listener was told.
  EXPECT_EQ(state.scroll_position(), (ListPosition{0, 0}));
}

}  // namespace
}  // namespace brix
