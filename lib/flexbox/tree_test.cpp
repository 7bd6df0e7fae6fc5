#include "lib/flexbox/tree.h"

#include <gtest/gtest.h>

namespace flexbox {
namespace {

TEST(TreeTest, Placeholder) {
  Tree tree;
  NodeId root = tree.new_leaf(Style{});
  ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(100), AvailableSpace::definite(100)}).ok());
  EXPECT_EQ(tree.layout(root)->size.width, 100);
}

}  // namespace
}  // namespace flexbox
