/*
 * Exercises the list model without any window: matching, the highlight kept across queries, key
 * movement and relabelling. Expected values are item indices for matches and highlighted_item, but
 * row positions for highlighted, and the two differ once a query hides items.
 */
#include "kit/select/list_model.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brix_kit {
namespace {

ListModel model_of(std::vector<brix::SharedString> labels) {
  ListModel model;
  model.set_labels(std::move(labels));
  return model;
}

TEST(ListModelTest, TheQueryKeepsTheItemsHoldingEveryWordWithoutCase) {
  struct Case {
    const char* query;
    std::vector<size_t> matches;
  } cases[] = {
      {"", {0, 1, 2, 3}}, {"new", {1}},     {"NEW", {1}}, {"  ", {0, 1, 2, 3}},
      {"s first", {0}},   {"o", {0, 1, 2}}, {"zz", {}},   {"日本", {3}},
  };
  ListModel model = model_of({"Least shown first", "Newest to oldest", "Random", "日本語"});
  for (const Case& c : cases) {
    // One model runs through all the cases, so a query that follows "zz" also shows that filtering
    // starts again from the full labels and does not narrow the last result.
    model.set_query(c.query);
    EXPECT_EQ(model.matches(), c.matches) << '"' << c.query << '"';
  }
}

TEST(ListModelTest, FilteringKeepsTheHighlightedItemOrTakesTheFirstMatch) {
  ListModel model = model_of({"apple", "banana", "cherry", "grape"});
  model.highlight_item(2);
  model.set_query("r");
  EXPECT_EQ(model.matches(), (std::vector<size_t>{2, 3}));
  // Cherry is still item 2, though it moved from row 2 to row 0.
  EXPECT_EQ(model.highlighted_item(), 2u);
  model.set_query("a");
  EXPECT_EQ(model.highlighted_item(), 0u) << "cherry went: the first match";
  model.set_query("zz");
  EXPECT_EQ(model.highlighted(), std::nullopt);
  model.move(ListKey::down, 1);
  EXPECT_EQ(model.highlighted(), std::nullopt) << "nothing to move to";
}

TEST(ListModelTest, KeysMoveTheHighlightAndStopAtTheEnds) {
  struct Case {
    std::optional<size_t> from;
    ListKey key;
    std::optional<size_t> to;
  } cases[] = {
      {std::nullopt, ListKey::down, 0},
      {std::nullopt, ListKey::up, 9},
      {0, ListKey::up, 0},
      {9, ListKey::down, 9},
      {4, ListKey::down, 5},
      {4, ListKey::up, 3},
      {1, ListKey::page_down, 4},
      {8, ListKey::page_down, 9},
      {std::nullopt, ListKey::page_down, 2},
      {5, ListKey::page_up, 2},
      {2, ListKey::page_up, 0},
      {std::nullopt, ListKey::page_up, 0},
      {5, ListKey::home, 0},
      {5, ListKey::end, 9},
  };
  std::vector<brix::SharedString> labels;
  for (int i = 0; i < 10; ++i) labels.emplace_back("item " + std::to_string(i));
  ListModel model = model_of(labels);
  for (const Case& c : cases) {
    model.highlight(c.from);
    // With pages of 3 over rows 0 to 9, page down from 1 gives 4, and from 8 it stops at 9 instead
    // of reaching 11.
    model.move(c.key, 3);
    // In the message, 99 stands for no highlight.
    EXPECT_EQ(model.highlighted(), c.to) << "from " << c.from.value_or(99) << " key " << static_cast<int>(c.key);
  }
}

TEST(ListModelTest, NewLabelsHighlightNothing) {
  ListModel model = model_of({"a", "b"});
  model.highlight(1);
  model.set_labels({"a", "b", "c"});
  EXPECT_EQ(model.highlighted(), std::nullopt);
  // Three labels have rows 0 to 2, so 3 is the first row out of range.
  model.highlight(3);
  EXPECT_EQ(model.highlighted(), std::nullopt) << "past the end";
}

}  // namespace
}  // namespace brix_kit
