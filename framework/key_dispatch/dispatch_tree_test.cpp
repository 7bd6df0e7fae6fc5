#include "framework/key_dispatch/dispatch_tree.h"

#include <gtest/gtest.h>

#include "framework/testing/test_actions.h"

namespace brix {
namespace {

using testing::ActionX;
using testing::ActionY;

std::vector<size_t> as_vector(const DispatchPath& path) { return std::vector<size_t>(path.begin(), path.end()); }

std::vector<std::string> context_keys(std::span<const KeyContext> stack) {
  std::vector<std::string> keys;
  for (const KeyContext& c : stack) keys.emplace_back(c.entries().front().key.view());
  return keys;
}

FocusId focus(uint32_t index) { return FocusId{index, 1}; }

TEST(DispatchTreeTest, NodesHangUnderTheCurrentNodeAndPathsRunFromTheRoot) {
  DispatchTree tree;
  size_t root = tree.push_node();
  size_t child = tree.push_node();
  tree.pop_node();
  size_t sibling = tree.push_node();
  size_t grandchild = tree.push_node();
  EXPECT_EQ(tree.node(root).parent, std::nullopt);
  EXPECT_EQ(as_vector(tree.dispatch_path(root)), (std::vector<size_t>{root}));
  EXPECT_EQ(as_vector(tree.dispatch_path(child)), (std::vector<size_t>{root, child}));
  EXPECT_EQ(as_vector(tree.dispatch_path(grandchild)), (std::vector<size_t>{root, sibling, grandchild}));
}

TEST(DispatchTreeTest, ContextsAndViewsFollowTheNodeStack) {
  DispatchTree tree;
  tree.push_node();
  tree.set_key_context(KeyContext::parse("Workspace"));
  tree.set_view_id(EntityId{1, 1});
  size_t inner = tree.push_node();
  // The same view on a nested node is recorded on the outer one only.
  tree.set_view_id(EntityId{1, 1});
  tree.set_key_context(KeyContext::parse("Editor"));
  EXPECT_EQ(context_keys(tree.context_stack()), (std::vector<std::string>{"Workspace", "Editor"}));
  EXPECT_EQ(tree.node(inner).view_id, std::nullopt);
  EXPECT_EQ(tree.view_node_id(EntityId{1, 1}), 0u);
  tree.pop_node();
  EXPECT_EQ(context_keys(tree.context_stack()), (std::vector<std::string>{"Workspace"}));
  tree.pop_node();
  EXPECT_TRUE(tree.context_stack().empty());
}

TEST(DispatchTreeTest, ReenteringANodeRebuildsTheChainOfItsAncestors) {
  DispatchTree tree;
  size_t root = tree.push_node();
  tree.set_key_context(KeyContext::parse("Workspace"));
  size_t pane = tree.push_node();
  tree.set_view_id(EntityId{2, 1});
  size_t editor = tree.push_node();
  tree.set_key_context(KeyContext::parse("Editor"));
  tree.pop_node();
  tree.pop_node();
  size_t other = tree.push_node();
  tree.set_key_context(KeyContext::parse("Panel"));

  // The parent is on the stack below the current node: pop back to it.
  tree.reenter_node(editor);
  EXPECT_EQ(tree.node_stack(), (std::vector<size_t>{root, pane, editor}));
  (void)other;

  // From an empty stack the whole chain comes back, contexts root first.
  while (!tree.node_stack().empty()) tree.pop_node();
  tree.reenter_node(editor);
  EXPECT_EQ(tree.node_stack(), (std::vector<size_t>{root, pane, editor}));
  EXPECT_EQ(context_keys(tree.context_stack()), (std::vector<std::string>{"Workspace", "Editor"}));

  // A root reentered over another chain replaces it.
  tree.reenter_node(root);
  EXPECT_EQ(tree.node_stack(), (std::vector<size_t>{root}));
  EXPECT_EQ(context_keys(tree.context_stack()), (std::vector<std::string>{"Workspace"}));
}

TEST(DispatchTreeDeathTest, PoppingAnEmptyStackEndsTheProgram) {
  DispatchTree tree;
  EXPECT_DEATH(tree.pop_node(), "popped a dispatch node from an empty node stack");
}

TEST(DispatchTreeTest, FocusQueriesFollowTheFocusableNodes) {
  DispatchTree tree;
  tree.push_node();
  tree.set_focus_id(focus(1));
  tree.push_node();
  tree.push_node();
  tree.set_focus_id(focus(2));
  tree.pop_node();
  tree.pop_node();
  tree.push_node();
  tree.set_focus_id(focus(3));

  EXPECT_TRUE(tree.focus_contains(focus(1), focus(2)));
  EXPECT_FALSE(tree.focus_contains(focus(2), focus(1)));
  EXPECT_FALSE(tree.focus_contains(focus(3), focus(2)));
  EXPECT_TRUE(tree.focus_contains(focus(9), focus(9))) << "equal ids, even outside the tree";
  EXPECT_FALSE(tree.focus_contains(focus(1), focus(9)));
  FocusPath path = tree.focus_path(focus(2));
  EXPECT_EQ(std::vector<FocusId>(path.begin(), path.end()), (std::vector<FocusId>{focus(1), focus(2)}));
  EXPECT_TRUE(tree.focus_path(focus(9)).empty());

  tree.truncate(2);
  EXPECT_EQ(tree.focusable_node_id(focus(2)), std::nullopt);
  EXPECT_EQ(tree.focusable_node_id(focus(1)), 0u);
}

TEST(DispatchTreeTest, AnActionIsAvailableOnlyThroughListenersOnThePath) {
  DispatchTree tree;
  auto listener = std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
      [](const Action&, DispatchPhase, Window&, App&) {});
  size_t root = tree.push_node();
  size_t left = tree.push_node();
  tree.on_action(TypeId::of<ActionX>(), listener);
  tree.pop_node();
  size_t right = tree.push_node();
  EXPECT_TRUE(tree.is_action_available(ActionX(), left));
  EXPECT_FALSE(tree.is_action_available(ActionX(), right));
  EXPECT_FALSE(tree.is_action_available(ActionX(), root));
  EXPECT_FALSE(tree.is_action_available(ActionY(), left));
}

// A tree of one root node with the context "Editor" over a keymap.
struct KeyFixture {
  std::shared_ptr<KeymapCell> keymap = std::make_shared<KeymapCell>();
  DispatchTree tree{keymap};
  std::vector<size_t> path;

  explicit KeyFixture(std::initializer_list<std::pair<std::string_view, char>> bindings) {
    std::vector<KeyBinding> list;
    for (auto [keys, action] : bindings) {
      list.push_back(action == 'X' ? KeyBinding::make(keys, ActionX()) : KeyBinding::make(keys, ActionY()));
    }
    keymap->borrow_mut()->add_bindings(std::move(list));
    path.push_back(tree.push_node());
    tree.set_key_context(KeyContext::parse("Editor"));
  }

  DispatchResult press(std::vector<Keystroke> pending, std::string_view key) {
    return tree.dispatch_key(std::move(pending), Keystroke::parse(key).take(), path);
  }
};

std::vector<std::string> texts(const std::vector<Keystroke>& keystrokes) {
  std::vector<std::string> out;
  for (const Keystroke& k : keystrokes) out.push_back(keystroke_text(k));
  return out;
}

// "ctrl-k:test::Y" per replay step.
std::vector<std::string> replays(const std::vector<Replay>& steps) {
  std::vector<std::string> out;
  for (const Replay& step : steps) {
    std::string text = keystroke_text(step.keystroke) + ":";
    for (const KeyBinding& b : step.bindings) text += std::string(b.action->name());
    out.push_back(text);
  }
  return out;
}

TEST(DispatchKeyTest, APrefixWaitsAndTheWholeSequenceFires) {
  KeyFixture f{{"ctrl-k ctrl-s", 'X'}};
  DispatchResult first = f.press({}, "ctrl-k");
  EXPECT_EQ(texts(first.pending), (std::vector<std::string>{"ctrl-k"}));
  EXPECT_FALSE(first.pending_has_binding);
  EXPECT_TRUE(first.bindings.empty());
  EXPECT_EQ(first.context_stack.size(), 1u);

  DispatchResult second = f.press(first.pending, "ctrl-s");
  EXPECT_TRUE(second.pending.empty());
  ASSERT_EQ(second.bindings.size(), 1u);
  EXPECT_EQ(second.bindings[0].action->name(), "test::X");
  EXPECT_TRUE(second.to_replay.empty());
}

TEST(DispatchKeyTest, APrefixThatLeadsNowhereIsReplayedBeforeTheNewKey) {
  KeyFixture f{{"ctrl-k ctrl-s", 'X'}, {"ctrl-x", 'Y'}};
  DispatchResult result = f.press({Keystroke::parse("ctrl-k").take()}, "ctrl-x");
  EXPECT_EQ(replays(result.to_replay), (std::vector<std::string>{"ctrl-k:"}));
  ASSERT_EQ(result.bindings.size(), 1u);
  EXPECT_EQ(result.bindings[0].action->name(), "test::Y");
}

TEST(DispatchKeyTest, APrefixWithABindingOfItsOwnWaitsWithAFallback) {
  KeyFixture f{{"ctrl-k", 'Y'}, {"ctrl-k ctrl-s", 'X'}};
  DispatchResult result = f.press({}, "ctrl-k");
  EXPECT_EQ(texts(result.pending), (std::vector<std::string>{"ctrl-k"}));
  EXPECT_TRUE(result.pending_has_binding);
  EXPECT_TRUE(result.bindings.empty());

  // Splitting it resolves the prefix to its own binding.
  EXPECT_EQ(replays(f.tree.split_pending(result.pending, f.path)), (std::vector<std::string>{"ctrl-k:test::Y"}));
}

TEST(DispatchKeyTest, SplittingTakesTheLongestPrefixesThatFire) {
  KeyFixture f{{"a b", 'X'}, {"a b c d", 'Y'}, {"c", 'Y'}};
  std::vector<Keystroke> keys;
  for (std::string_view k : {"a", "b", "c", "e", "a"}) keys.push_back(Keystroke::parse(k).take());
  EXPECT_EQ(replays(f.tree.split_pending(keys, f.path)),
            (std::vector<std::string>{"b:test::X", "c:test::Y", "e:", "a:"}));
  auto [rest, step] = f.tree.longest_prefix_match(keys, f.path);
  EXPECT_EQ(texts(rest), (std::vector<std::string>{"c", "e", "a"}));
  EXPECT_EQ(keystroke_text(step.keystroke), "b");
}

TEST(DispatchKeyTest, AnUnboundKeyComesBackEmpty) {
  KeyFixture f{{"ctrl-a", 'X'}};
  DispatchResult result = f.press({}, "ctrl-b");
  EXPECT_TRUE(result.pending.empty());
  EXPECT_TRUE(result.bindings.empty());
  EXPECT_TRUE(result.to_replay.empty());
}

}  // namespace
}  // namespace brix
