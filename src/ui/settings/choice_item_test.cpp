/*
 * Checks how picker items are numbered from their labels, and the full type name that the
 * framework reports for an item.
 */
#include "src/ui/settings/choice_item.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/support/type_id.h"

namespace kivora::ui::settings {
namespace {

TEST(ChoiceItemTest, ItemsTakeTheirLabelsInOrderAndCountFromTheFirstValue) {
  // No labels must give an empty list, not a placeholder item.
  EXPECT_TRUE(choice_items_from_labels({}).empty());
  std::vector<brix::SharedString> labels{"Least shown", "Sequential", "Random"};
  EXPECT_EQ(choice_items_from_labels(labels),
            (std::vector<ChoiceItem>{{"Least shown", 0}, {"Sequential", 1}, {"Random", 2}}));
  // The third item is at index 2, so starting from 10 it must carry 12.
  EXPECT_EQ(choice_items_from_labels(labels, 10)[2], (ChoiceItem{"Random", 12}));
}

TEST(ChoiceItemTest, FailuresNameTheItemTypeInFull) {
  EXPECT_EQ(brix::type_name<ChoiceItem>(), "kivora::ui::settings::ChoiceItem");
}

}  // namespace
}  // namespace kivora::ui::settings
