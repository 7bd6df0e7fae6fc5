#include "framework/elements/list/list.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "framework/testing/element_test_fixture.h"
#include "framework/testing/fixed_leaf.h"

namespace brix {
namespace {

class ListTest : public testing::ElementTestFixture {
 protected:
  // Item heights the rows are built with; 20 past the end of the table.
  std::vector<float> heights;
  std::vector<float> widths;
  std::vector<uint64_t> rendered;
  std::map<uint64_t, Bounds<Pixels>> placed;

  // An item of a fixed size that notes where it was prepainted.
  AnyElement placed_row(float width, float height, uint64_t index) {
    return AnyElement(
        testing::FixedLeaf{width, height, [this, index](const Bounds<Pixels>& at) { placed[index] = at; }});
  }

  List make_list(const ListState& state, float width = 100, float height = 100) {
    List list(state, [this](uint64_t index, ElementWindow&, App&) {
      rendered.push_back(index);
      float h = index < heights.size() ? heights[index] : 20;
      float w = index < widths.size() ? widths[index] : 50;
      return placed_row(w, h, index);
    });
    list.style().size = {Length::pixels(width), Length::pixels(height)};
    return list;
  }

  // Draws a frame of the list and answers the items it built.
  std::vector<uint64_t> draw_list(const ListState& state, float width = 100, float height = 100) {
    rendered.clear();
    placed.clear();
    draw(AnyElement(make_list(state, width, height)));
    arena.clear();
    return rendered;
  }

  static std::vector<uint64_t> range(uint64_t begin, uint64_t end) {
    std::vector<uint64_t> out;
    for (uint64_t i = begin; i < end; ++i) out.push_back(i);
    return out;
  }
  float top_of(uint64_t index) const { return placed.at(index).origin.y.value; }
  // Turns the wheel over the list by `lines` and answers where the list stands.
  ListPosition wheel_lines(const ListState& state, float lines) {
    window.dispatch(ScrollWheelEvent{{Pixels(50), Pixels(50)}, ScrollLines{0, lines}, {}, TouchPhase::Moved}, app);
    return state.scroll_position();
  }
};

TEST_F(ListTest, OnlyTheViewportAndTheOverdrawAreBuilt) {
  ListState state(100'000, ListGravity::Top, 30);
  // Items 0-4 fill the viewport; 5 and 6 lie in the overdraw below, measured once.
  EXPECT_EQ(draw_list(state), range(0, 7));
  EXPECT_EQ(placed.size(), 5u);
  EXPECT_EQ(draw_list(state), range(0, 5));
  // Unmeasured items count no height, so a position far down is set rather than scrolled to.
  set_scroll_top(*state.cell().borrow_mut(), ListPosition{50'000, 5});
  // Six items show; one more lies in the overdraw below and two in the overdraw above.
  std::vector<uint64_t> expected = range(50'000, 50'007);
  expected.insert(expected.end(), {49'999, 49'998});
  EXPECT_EQ(draw_list(state), expected);
  EXPECT_EQ(top_of(50'000), -5);
  EXPECT_EQ(top_of(50'004), 75);
}

TEST_F(ListTest, ItemsStackFromTheScrollPositionInsideThePadding) {
  ListState state(10, ListGravity::Top, 0);
  heights = {30, 40, 50};
  List list = make_list(state);
  list.style().padding.top = DefiniteLength::pixels(6);
  list.style().padding.left = DefiniteLength::pixels(4);
  draw(AnyElement(std::move(list)));
  EXPECT_EQ(placed.at(0), (Bounds<Pixels>{{Pixels(4), Pixels(6)}, {Pixels(50), Pixels(30)}}));
  EXPECT_EQ(top_of(1), 36);
  EXPECT_EQ(top_of(2), 76);
  EXPECT_EQ(state.item_bounds(1), (Bounds<Pixels>{{Pixels(4), Pixels(30)}, {Pixels(96), Pixels(40)}}));
}

TEST_F(ListTest, ShortContentSitsAtItsGravity) {
  ListState top(3, ListGravity::Top, 0);
  draw_list(top);
  EXPECT_EQ(top.scroll_position(), (ListPosition{0, 0}));
  EXPECT_EQ(top_of(0), 0);
  ListState bottom(3, ListGravity::Bottom, 0);
  draw_list(bottom);
  // The three 20-pixel items end at the bottom; the list keeps no scroll top.
  EXPECT_FALSE(bottom.cell().borrow()->scroll_top);
  EXPECT_EQ(top_of(0), 40);
  EXPECT_EQ(top_of(2), 80);
  ListState empty(0, ListGravity::Bottom, 0);
  draw_list(empty);
  EXPECT_TRUE(placed.empty());
  EXPECT_EQ(empty.scroll_position(), (ListPosition{0, 0}));
}

TEST_F(ListTest, ScrollingPastTheEndIsPulledBack) {
  ListState state(10, ListGravity::Top, 0);
  draw_list(state);
  state.scroll_by_pixels(500);
  draw_list(state);
  EXPECT_EQ(state.scroll_position(), (ListPosition{5, 0}));
  EXPECT_EQ(top_of(5), 0);
  EXPECT_EQ(top_of(9), 80);
}

TEST_F(ListTest, TheScrollTopItemKeepsItsAnchorWhenItsSizeChanges) {
  heights = {120, 120, 120};
  // The overdraw measures every item in the first frame.
  ListState state(3, ListGravity::Top, 300);
  draw_list(state);
  state.scroll_by_pixels(120 + 30);
  state.remeasure_range(1, 2, true);
  heights[1] = 200;
  draw_list(state);
  EXPECT_EQ(state.scroll_position(), (ListPosition{1, 50}));
  EXPECT_EQ(top_of(1), -50);
  // In pixels, the offset stays as it was, cut to the item's new height.
  state.remeasure_range(1, 2);
  heights[1] = 40;
  draw_list(state);
  EXPECT_EQ(state.scroll_position(), (ListPosition{1, 40}));
}

TEST_F(ListTest, AFocusedItemFarOutOfViewIsStillLaidOut) {
  FocusHandle focus(window.focus_map());
  ListState state(1'000, ListGravity::Top, 0);
  std::vector<std::optional<FocusHandle>> handles(1);
  handles[0] = focus;
  state.splice_items(600, 601, std::move(handles));
  window.within_focused = {focus.id()};
  std::vector<uint64_t> built = draw_list(state);
  EXPECT_EQ(built.back(), 600u);
  EXPECT_TRUE(placed.contains(600));
  window.within_focused.clear();
  EXPECT_EQ(draw_list(state), range(0, 5));
}

TEST_F(ListTest, AListThatMeasuresAllMeasuresEveryItemOnceAndKeepsUnsettledSizesAsHints) {
  ListState state(50, ListGravity::Top, 0);
  state.enable_measure_all();
  // Item 7's size is not final yet.
  state.set_size_settled([](uint64_t index, App&) { return index != 7; });
  EXPECT_EQ(draw_list(state).size(), 50u + 5u);
  {
    auto list = state.cell().borrow();
    EXPECT_EQ(list->total_height(), 50 * 20);
    EXPECT_FALSE(list->entries.item(7)->is_measured());
    EXPECT_EQ(list->entries.item(7)->known_size()->height.value, 20);
    EXPECT_EQ(list->measure_mode, ListMeasureMode::AllPending);
  }
  // Only the unsettled item is measured again.
  std::vector<uint64_t> built = draw_list(state);
  EXPECT_EQ(built.front(), 7u);
  EXPECT_EQ(built.size(), 1u + 5u);
}

TEST_F(ListTest, BoundsNoTallerThanTheInsetsPrepaintNoItems) {
  ListState state(10, ListGravity::Top, 0);
  List list = make_list(state, 100, 20);
  list.style().padding.top = DefiniteLength::pixels(10);
  list.style().padding.bottom = DefiniteLength::pixels(10);
  draw(AnyElement(std::move(list)));
  EXPECT_TRUE(placed.empty());
}

TEST_F(ListTest, AListSizedByItsItemsTakesTheirHeightAndTheWidestWidth) {
  heights = {10, 20, 30};
  widths = {40, 60, 50};
  ListState state(3, ListGravity::Top, 1'000);
  AnyElement element(List(state, [this](uint64_t index, ElementWindow&, App&) {
                       return placed_row(widths[index], heights[index], index);
                     }).sizing(ListSizing::FromItems));
  element.prepaint_as_root({}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, window, app);
  EXPECT_EQ(state.last_viewport().size, (Size<Pixels>{Pixels(60), Pixels(60)}));
}

TEST_F(ListTest, WheelLinesOfOneFrameAddUpFromThePaintedPosition) {
  // The overdraw measures 100 pixels below the viewport: the range the wheel can reach.
  ListState state(100, ListGravity::Top, 100);
  draw_list(state);
  auto wheel = [&](float lines) { return wheel_lines(state, lines); };
  EXPECT_EQ(wheel(-1), (ListPosition{1, 0}));
  EXPECT_EQ(wheel(-1), (ListPosition{2, 0}));
  EXPECT_EQ(wheel(-1), (ListPosition{3, 0}));
  // A turn starts the sum again, from where the frame was painted.
  EXPECT_EQ(wheel(1), (ListPosition{0, 0}));
  // Outside the list, nothing.
  window.dispatch(ScrollWheelEvent{{Pixels(150), Pixels(50)}, ScrollLines{0, -5}, {}, TouchPhase::Moved}, app);
  EXPECT_EQ(state.scroll_position(), (ListPosition{0, 0}));
}

TEST_F(ListTest, NewItemsHoldOffTheWheelUntilTheyAreLaidOut) {
  ListState state(100, ListGravity::Top, 100);
  draw_list(state);
  auto wheel = [&](float lines) { return wheel_lines(state, lines); };
  EXPECT_EQ(wheel(-2), (ListPosition{2, 0}));
  state.reset_items(100);
  // The painted frame shows items that are gone: a wheel event scrolls nothing.
  EXPECT_EQ(wheel(-2), (ListPosition{0, 0}));
  draw_list(state);
  EXPECT_EQ(wheel(-2), (ListPosition{2, 0}));
}

TEST_F(ListTest, ATailFollowingListStaysAtTheEndAsItemsArrive) {
  ListState state(10, ListGravity::Top, 0);
  state.set_tail_follow(true);
  draw_list(state);
  // The items measured so far end at the viewport's bottom: the list is at its end.
  EXPECT_EQ(state.cell().borrow()->tail_follow, ListTailFollow::AtEnd);
  draw_list(state);
  EXPECT_EQ(state.scroll_position(), (ListPosition{5, 0}));
  EXPECT_EQ(state.cell().borrow()->tail_follow, ListTailFollow::AtEnd);
  state.splice_items(10, 10, 3);
  draw_list(state);
  EXPECT_EQ(top_of(12), 80);
  EXPECT_EQ(state.scroll_position(), (ListPosition{8, 0}));
}

}  // namespace
}  // namespace brix
