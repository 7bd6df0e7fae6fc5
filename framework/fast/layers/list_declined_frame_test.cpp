/*
 * Runs record_declined_list_frame on a layer made by hand and a list of 10,000 items, in a
 * viewport 100 high. One test checks the range of items noted as shown, the other when no_promote
 * is rewritten and when it is left alone.
 */
#include "framework/fast/layers/list_declined_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace brix {
namespace {

// 10,000 items of 30, item 5,003 never measured.
ListStateData long_list() {
  ListStateData list;
  std::vector<ListEntry> entries(10'000, ListEntry::measured({Pixels(100), Pixels(30)}));
  entries[5'003] = ListEntry::unmeasured(std::nullopt);
  list.entries = ListEntries::from_items(std::move(entries));
  return list;
}

TEST(ListDeclinedFrameTest, TheShownItemsAreRecordedFromTheScrollPosition) {
  struct Case {
    std::optional<ListPosition> top;
    ListGravity gravity;
    ListVisibleRecord shown;
  };
  // The last number is one past the last item shown. In the fourth case items 5,001 and 5,002 take
  // 60, then the unmeasured 5,003 counts as 100 and brings the walk to 160, so it ends at 5,004.
  // Without a scroll position, gravity picks the start: item 0, or past the last item.
  const std::vector<Case> cases = {
      {std::nullopt, ListGravity::Top, {7, 0, 4}},                    // 0, 30, 60, 90 start above 100
      {ListPosition{100, 10}, ListGravity::Top, {7, 100, 104}},       // -10, 20, 50, 80
      {ListPosition{100, 25}, ListGravity::Top, {7, 100, 105}},       // -25, 5, 35, 65, 95
      {ListPosition{5'001, 0}, ListGravity::Top, {7, 5'001, 5'004}},  // the unmeasured item fills the rest
      {std::nullopt, ListGravity::Bottom, {7, 10'000, 10'000}},
  };
  for (const Case& c : cases) {
    ListStateData list = long_list();
    list.scroll_top = c.top;
    list.gravity = c.gravity;
    RetainedLayer layer(1, 0);
    record_declined_list_frame(layer, list, 100, 7, 0);
    EXPECT_EQ(layer.visible_record, c.shown) << c.shown.first;
  }
}

TEST(ListDeclinedFrameTest, ALayerDeclinedThisFrameIsHeldWhileTheCompositionChanged) {
  ListStateData list = long_list();
  RetainedLayer layer(1, 0);
  // The flag is rewritten only for a PaintDirect decision of the same frame on a layer without a
  // recording. Counter 4 against the stored 3 then sets it, and 3 against 3 clears it.
  layer.policy.last_decision_frame = 7;
  layer.policy.decision = LayerDecision::PaintDirect;
  layer.policy.composition_counter = 3;
  record_declined_list_frame(layer, list, 100, 7, 4);
  EXPECT_TRUE(layer.policy.no_promote);
  record_declined_list_frame(layer, list, 100, 7, 3);
  EXPECT_FALSE(layer.policy.no_promote);
  // Decided in another frame, or with a recording: left as it is.
  layer.policy.no_promote = true;
  record_declined_list_frame(layer, list, 100, 8, 3);
  EXPECT_TRUE(layer.policy.no_promote);
  layer.recorded_paint.emplace();
  // Counters 4 and 3 differ, so a rewrite would turn this true; it stays false because of the
  // recording.
  layer.policy.no_promote = false;
  record_declined_list_frame(layer, list, 100, 7, 4);
  EXPECT_FALSE(layer.policy.no_promote);
}

}  // namespace
}  // namespace brix
