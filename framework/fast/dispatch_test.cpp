/*
 * Checks where copied dispatch nodes hang, which ids they keep, which of them a splice record
 * leaves open and which ranges are recorded. One helper builds the four-node source tree for the
 * tests of structure. Targets start empty or with a single node, so a copy's index is its place in
 * the range plus the target's size before the copy.
 */
#include "framework/fast/dispatch.h"

#include <gtest/gtest.h>

namespace brix::fast_dispatch {
namespace {

EntityId view(uint32_t index) { return EntityId{index, 1}; }
FocusId focus(uint32_t index) { return FocusId{index, 1}; }

// The rendered tree: 0 root (view 1) > 1 pane (view 2, "Pane") > both 2 editor (focus 5)
// and 3 status (view 1).
DispatchTree rendered_tree() {
  DispatchTree tree;
  tree.push_node();
  tree.set_view_id(view(1));
  tree.push_node();
  tree.set_view_id(view(2));
  tree.set_key_context(KeyContext::parse("Pane"));
  tree.push_node();
  tree.set_focus_id(focus(5));
  tree.pop_node();
  // The editor was popped first, so this node becomes its sibling under the pane. Root, pane and
  // status are still open on return, which does not matter: the copy reads nodes, not the source's
  // stack.
  tree.push_node();
  tree.set_view_id(view(1));
  return tree;
}

TEST(CopyDispatchNodesTest, ACopiedRangeHangsUnderTheCurrentNode) {
  DispatchTree source = rendered_tree();
  DispatchTree target;
  target.push_node();
  target.set_view_id(view(1));
  // Source nodes 1, 2 and 3 land at the same indices here, because the target already holds one
  // node. The answer is true because the editor carries focus 5.
  EXPECT_TRUE(copy_dispatch_nodes(target, source, 1, 4, nullptr, focus(5)));
  ASSERT_EQ(target.size(), 4u);
  EXPECT_EQ(target.node(1).parent, 0u) << "the first node's parent lies outside: the default parent";
  EXPECT_EQ(target.node(2).parent, 1u);
  EXPECT_EQ(target.node(3).parent, 1u);
  EXPECT_EQ(target.node(1).view_id, view(2));
  EXPECT_EQ(target.node(3).view_id, view(1)) << "its nearest ancestor with a view has another one";
  EXPECT_EQ(target.focusable_node_id(focus(5)), 2u);
  EXPECT_EQ(target.view_node_id(view(2)), 1u);
  EXPECT_EQ(target.node_stack(), (std::vector<size_t>{0})) << "no splice: painting goes on where it was";
  // The editor is copied again, but its focus id is not the one asked for.
  EXPECT_FALSE(copy_dispatch_nodes(target, source, 2, 3, nullptr, focus(9)));
}

TEST(CopyDispatchNodesTest, AViewIdRepeatedByTheNearestAncestorIsDropped) {
  DispatchTree source = rendered_tree();
  DispatchTree target;
  target.push_node();
  target.set_view_id(view(1));
  // Copies only the status node. Its default parent, target node 0, already has view 1.
  copy_dispatch_nodes(target, source, 3, 4, nullptr, FocusId{});
  EXPECT_EQ(target.node(1).view_id, std::nullopt);
}

TEST(CopyDispatchNodesTest, ASpliceRecordReopensTheCopiedChain) {
  DispatchTree source = rendered_tree();
  DispatchTree target;
  target.push_node();
  SpliceRecord splice;
  // Source nodes 0, 1 and 2 land at 1, 2 and 3, so the stack and the record below name the same
  // nodes by different indices.
  copy_dispatch_nodes(target, source, 0, 3, &splice, FocusId{});
  // The last copied node (the editor) and its copied ancestors are open, root first.
  EXPECT_EQ(target.node_stack(), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(splice, (SpliceRecord{0, 1, 2}));
  // Only the pane carries a key context.
  EXPECT_EQ(target.context_stack().size(), 1u);

  // The status node's parent (source 1, the pane) is on the record: it hangs under the
  // pane's copy, and the editor, opened after it, closes.
  copy_dispatch_nodes(target, source, 3, 4, &splice, FocusId{});
  EXPECT_EQ(target.node(4).parent, 2u);
  EXPECT_EQ(splice, (SpliceRecord{0, 1, 3}));
  EXPECT_EQ(target.node_stack(), (std::vector<size_t>{0, 1, 2, 4}));
  // The pane stayed open across the second copy, so its context was neither popped nor pushed
  // again.
  EXPECT_EQ(target.context_stack().size(), 1u);

  // The node to keep is named by its source index: 1 is the pane, so only the status node closes.
  pop_spliced_nodes_to(target, splice, 1);
  EXPECT_EQ(target.node_stack(), (std::vector<size_t>{0, 1, 2}));
  pop_spliced_nodes(target, splice);
  EXPECT_EQ(target.node_stack(), (std::vector<size_t>{0}));
  EXPECT_TRUE(splice.empty());
}

TEST(CopyDispatchNodesTest, ListenersMoveOutOfTheSource) {
  DispatchTree source;
  source.push_node();
  source.on_action(TypeId::of<int>(),
                   std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
                       [](const Action&, DispatchPhase, Window&, App&) {}));
  DispatchTree target;
  copy_dispatch_nodes(target, source, 0, 1, nullptr, FocusId{});
  EXPECT_EQ(target.node(0).action_listeners.size(), 1u);
  EXPECT_TRUE(source.node(0).action_listeners.empty());
  // The target had no open node, so there was no default parent to take.
  EXPECT_EQ(target.node(0).parent, std::nullopt);
}

TEST(CopyDispatchNodesTest, RecordedCopiesNoteWhereEachRangeCameFromAndLanded) {
  DispatchTree source = rendered_tree();
  DispatchTree target;
  target.push_node();
  std::vector<CopiedDispatchRange> copies;
  EXPECT_TRUE(copy_dispatch_nodes_recorded(target, source, 2, 3, focus(5), copies));
  SpliceRecord splice;
  // Nodes 0 and 1 land at 2 and 3, after the root and the first copy. The answer is false because
  // the focused editor lies outside this range.
  EXPECT_FALSE(copy_spliced_dispatch_nodes_recorded(target, source, 0, 2, splice, focus(5), copies));
  EXPECT_EQ(copies, (std::vector<CopiedDispatchRange>{{2, 3, 1, 2}, {0, 2, 2, 4}}));
  EXPECT_EQ(splice, (SpliceRecord{0, 1})) << "the spliced copy stays open for painting";
}

}  // namespace
}  // namespace brix::fast_dispatch
