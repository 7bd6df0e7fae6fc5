#include "framework/window/scroll_change_notes.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

GlobalElementId element(const char* name) {
  ElementIdStack stack;
  stack.push(ElementId(name));
  return GlobalIdInterner().intern(stack);
}

TEST(ScrollChangeNotesTest, TwoScrollsOfOneElementCountTwiceAndFileItOnce) {
  ScrollChangeRecords records;
  auto handle = std::make_shared<int>(0);
  InvalidationNote note{element("list"), EntityId{3, 1}, std::shared_ptr<const void>(handle)};
  note_scroll_change(records, note, 7);
  note_scroll_change(records, note, 7);
  EXPECT_EQ(records.view_scroll_counters.at(EntityId{3, 1}), 2u);
  EXPECT_EQ(records.scrolled_elements.size(), 1u);
  EXPECT_EQ(records.scroll_sources.size(), 1u);
  ASSERT_EQ(records.invalidation_list.size(), 2u);
  EXPECT_EQ(records.invalidation_list[0].frame, 7u);
}

TEST(ScrollChangeNotesTest, ElementsWithoutAHandleAreTheirOwnScrollSource) {
  ScrollChangeRecords records;
  note_scroll_change(records, {element("a"), EntityId{1, 1}, element("a")}, 1);
  note_scroll_change(records, {element("b"), EntityId{1, 1}, element("b")}, 1);
  note_scroll_change(records, {element("a"), EntityId{1, 1}, element("a")}, 1);
  EXPECT_EQ(records.scroll_sources.size(), 2u);
  EXPECT_EQ(records.scrolled_elements.size(), 2u);
  EXPECT_EQ(records.view_scroll_counters.at(EntityId{1, 1}), 3u);
}

TEST(ScrollChangeNotesTest, ANoteWithoutAnElementChangesNothing) {
  ScrollChangeRecords records;
  note_scroll_change(records, {std::nullopt, EntityId{1, 1}, element("a")}, 1);
  EXPECT_TRUE(records.view_scroll_counters.empty());
  EXPECT_TRUE(records.scroll_sources.empty());
  EXPECT_TRUE(records.invalidation_list.empty());
}

TEST(ScrollChangeNotesTest, AnInvalidatedElementIsNotFiledAgainButStillCounted) {
  ScrollChangeRecords records;
  records.invalidated_elements.insert(element("a"));
  note_scroll_change(records, {element("a"), EntityId{1, 1}, element("a")}, 1);
  EXPECT_TRUE(records.invalidation_list.empty());
  EXPECT_EQ(records.view_scroll_counters.at(EntityId{1, 1}), 1u);
  EXPECT_EQ(records.scrolled_elements.size(), 1u);
  EXPECT_EQ(records.scroll_sources.size(), 1u);
}

}  // namespace
}  // namespace brix
