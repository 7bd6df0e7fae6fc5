#include "framework/elements/list/list_remeasure.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/testing/element_test_fixture.h"
#include "framework/testing/fixed_leaf.h"

namespace brix {
namespace {

constexpr uint64_t kItems = 10;

// A list that measures every item, drawn 100 pixels high; its items are as high as `height`
// says at the time they are built, which stands for the width they are built in.
class ListRemeasureTest : public testing::ElementTestFixture {
 protected:
  ListState state = ListState(kItems, ListGravity::Top, 0).enable_measure_all();
  float height = 20;
  // How long building one item takes on the App's clock.
  Duration build_time;
  std::vector<uint64_t> built;

  void draw_list(float width) {
    built.clear();
    List list(state, [this](uint64_t index, ElementWindow&, App&) {
      built.push_back(index);
      test.platform->dispatcher()->advance_clock(build_time);
      return AnyElement(testing::FixedLeaf{50, height, [](const Bounds<Pixels>&) {}});
    });
    list.style().size = {Length::pixels(width), Length::pixels(100)};
    draw(AnyElement(std::move(list)));
    arena.clear();
  }

  // Every item measured at 20 pixels, then the width changed, under which items are 30 high.
  void narrow_after_measuring_all() {
    draw_list(100);
    height = 30;
    draw_list(80);
  }

  ListStateData& data() { return *state.cell().borrow_mut(); }
  std::optional<float> hint_of(uint64_t index) {
    const ListEntry& entry = *data().entries.item(index);
    if (entry.is_measured()) return std::nullopt;
    return entry.known_size()->height.value;
  }
};

TEST_F(ListRemeasureTest, AWidthChangeKeepsTheSizesAsHintsAndMeasuresThemAgainOverTheNextFrames) {
  draw_list(100);
  ASSERT_EQ(data().measure_mode, ListMeasureMode::AllDone);
  height = 30;
  int requested = window.animation_frames_requested;
  draw_list(80);
  // Only the four items in view are built at the new width; the others keep their sizes as
  // hints, grown as the built ones grew.
  EXPECT_EQ(built, (std::vector<uint64_t>{0, 1, 2, 3}));
  EXPECT_TRUE(data().entries.item(3)->is_measured());
  EXPECT_EQ(hint_of(4), 30);
  EXPECT_EQ(hint_of(9), 30);
  EXPECT_TRUE(data().remeasure_active);
  EXPECT_FALSE(data().remeasure_previous) << "kept for the frame of the change only";
  EXPECT_EQ(window.animation_frames_requested, requested + 1);

  // The clock stands still: the next frame measures every item again, and asks for one more
  // frame to show what it measured.
  draw_list(80);
  EXPECT_EQ(std::vector<uint64_t>(built.begin(), built.begin() + kItems),
            (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(data().remeasure_active);
  EXPECT_EQ(data().entries.summary().measured_count, kItems);
  EXPECT_EQ(data().total_height(), kItems * 30);
  EXPECT_EQ(window.animation_frames_requested, requested + 2);
  draw_list(80);
  EXPECT_EQ(built, (std::vector<uint64_t>{0, 1, 2, 3})) << "the layout's items alone";
  EXPECT_EQ(window.animation_frames_requested, requested + 2);
}

TEST_F(ListRemeasureTest, TheReMeasureStopsWhenItsBudgetIsSpentAndMeasuresOneItemAtLeast) {
  struct Case {
    const char* name;
    Duration build_time;
    std::vector<uint64_t> stops;  // where the re-measure stands after each frame
  };
  for (const Case& c : std::vector<Case>{
           // 1 ms per item against the 4 ms budget: the fifth item finds it spent.
           {"within the budget", Duration(0, 1'000'000), {4, 8, 0}},
           {"budget spent by one item", Duration(0, 5'000'000), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
       }) {
    state = ListState(kItems, ListGravity::Top, 0).enable_measure_all();
    height = 20;
    build_time = {};
    narrow_after_measuring_all();
    build_time = c.build_time;
    for (size_t frame = 0; frame < c.stops.size(); ++frame) {
      int requested = window.animation_frames_requested;
      draw_list(80);
      const bool last = frame + 1 == c.stops.size();
      EXPECT_EQ(data().remeasure_next, c.stops[frame]) << c.name << " frame " << frame;
      EXPECT_EQ(data().remeasure_active, !last) << c.name << " frame " << frame;
      EXPECT_EQ(window.animation_frames_requested, requested + 1) << c.name << " frame " << frame;
    }
    EXPECT_EQ(data().entries.summary().measured_count, kItems) << c.name;
  }
}

TEST_F(ListRemeasureTest, TheScrollTopItemKeepsItsShareOfItsHeightAcrossAWidthChange) {
  height = 60;
  draw_list(100);
  set_scroll_top(data(), ListPosition{2, 30});
  draw_list(100);
  height = 120;
  draw_list(80);
  EXPECT_EQ(state.scroll_position(), (ListPosition{2, 60}));
}

TEST_F(ListRemeasureTest, HintsGrowOrShrinkAsTheLaidOutItemsDidWithinLimits) {
  struct Case {
    const char* name;
    float new_height;
    float hint;  // of an item not laid out at the new width
  };
  for (const Case& c : std::vector<Case>{
           {"shrunk by a quarter", 15, 15},
           {"grown six times, held at four", 120, 80},
           {"a change below a thousandth", 20.01f, 20},
       }) {
    state = ListState(kItems, ListGravity::Top, 0).enable_measure_all();
    height = 20;
    draw_list(100);
    height = c.new_height;
    draw_list(80);
    EXPECT_EQ(hint_of(kItems - 1), c.hint) << c.name;
  }
}

TEST_F(ListRemeasureTest, ARevealMadeWhileTheListMeasuresIsCarriedOutAtTheNextPrepaint) {
  struct Case {
    const char* name;
    uint64_t index;
    ListPosition position;
  };
  for (const Case& c : std::vector<Case>{
           // Items are 30 high: item 8's bottom comes to the viewport's bottom.
           {"below the view", 8, {5, 20}},
           {"wholly in view", 2, {0, 0}},
           {"past the end", kItems, {0, 0}},
       }) {
    state = ListState(kItems, ListGravity::Top, 0).enable_measure_all();
    height = 20;
    narrow_after_measuring_all();
    state.reveal_item(c.index);
    EXPECT_EQ(data().deferred_reveal, c.index) << c.name;
    EXPECT_EQ(state.scroll_position(), (ListPosition{0, 0})) << c.name;
    draw_list(80);
    EXPECT_FALSE(data().deferred_reveal) << c.name;
    EXPECT_EQ(state.scroll_position(), c.position) << c.name;
  }
}

TEST_F(ListRemeasureTest, AListThatDidNotMeasureEveryItemForgetsItsSizesOnAWidthChange) {
  // The overdraw measures every item, but the list does not measure all by itself.
  state = ListState(kItems, ListGravity::Top, 100);
  draw_list(100);
  ASSERT_EQ(data().entries.summary().measured_count, kItems);
  height = 30;
  draw_list(80);
  EXPECT_FALSE(data().remeasure_active);
  EXPECT_EQ(data().entries.item(6)->known_size()->height.value, 30) << "measured again in the overdraw";
  EXPECT_EQ(data().entries.item(7)->known_size(), std::nullopt) << "past it, forgotten";
}

}  // namespace
}  // namespace brix
