#include "host/a11y/adapter.h"

#include <gtest/gtest.h>

namespace host::a11y {
namespace {

Node node(Role role, std::string name, std::vector<NodeId> children = {}) {
  return Node{role, std::move(name), Rect{0, 0, 10, 10}, std::move(children), {Action::click}};
}

TreeUpdate tree(NodeId focus) {
  return TreeUpdate{{{1, node(Role::window, "Settings", {2, 3})}, {2, node(Role::button, "Save")},
                     {3, node(Role::label, "Ready")}},
                    NodeId{1},
                    focus};
}

struct Initial final : ActivationHandler {
  std::optional<TreeUpdate> initial;
  int asked = 0;
  std::optional<TreeUpdate> request_initial_tree() override {
    ++asked;
    return initial;
  }
};

struct Actions final : ActionHandler {
  std::vector<ActionRequest>* done;
  explicit Actions(std::vector<ActionRequest>* out) : done(out) {}
  void do_action(const ActionRequest& request) override { done->push_back(request); }
};

struct Fixture {
  std::shared_ptr<Initial> initial = std::make_shared<Initial>();
  std::vector<ActionRequest> done;
  std::vector<Event> raised;
  Adapter adapter{7, true, initial, std::make_unique<Actions>(&done)};
  Fixture() {
    adapter.set_event_sink([this](const Event& e) { raised.push_back(e); });
  }
};

TEST(A11yAdapterTest, NothingIsKeptOrRaisedUntilAToolAsksForTheRoot) {
  Fixture f;
  EXPECT_FALSE(f.adapter.update_if_active(tree(2)));
  EXPECT_FALSE(f.adapter.update_window_focus_state(false));
  EXPECT_FALSE(f.adapter.do_action({Action::click, 2}));
  EXPECT_EQ(f.initial->asked, 0);

  EXPECT_FALSE(f.adapter.handle_root_request()) << "no tree to give yet";
  EXPECT_FALSE(f.adapter.is_active());
  f.initial->initial = tree(2);
  std::optional<TreeView> view = f.adapter.handle_root_request();
  ASSERT_TRUE(view);
  EXPECT_TRUE(f.adapter.is_active());
  EXPECT_EQ(view->root, 1u);
  EXPECT_EQ(view->focus, 2u);
  EXPECT_EQ(view->nodes->at(1).children, (std::vector<NodeId>{2, 3}));
  EXPECT_EQ(view->nodes->at(2).name, "Save");
  f.adapter.handle_root_request();
  EXPECT_EQ(f.initial->asked, 2) << "asked until it had a tree, then never again";
  EXPECT_TRUE(f.raised.empty()) << "the first tree is read, not announced";
}

TEST(A11yAdapterTest, UpdatesOfAnActiveTreeRaiseWhatChanged) {
  Fixture f;
  f.initial->initial = tree(2);
  f.adapter.handle_root_request();
  struct Case {
    const char* name;
    TreeUpdate update;
    std::vector<Event> expected;
  };
  Node renamed = node(Role::label, "Saved");
  for (const Case& c : std::initializer_list<Case>{
           {"an unchanged node: nothing", {{{3, node(Role::label, "Ready")}}, std::nullopt, 2}, {}},
           {"a changed node", {{{3, renamed}}, std::nullopt, 2}, {{Event::Kind::node_changed, 3}}},
           {"a moved focus", {{}, std::nullopt, 3}, {{Event::Kind::focus_changed, 3}}},
       }) {
    f.raised.clear();
    std::optional<QueuedEvents> events = f.adapter.update_if_active(c.update);
    ASSERT_TRUE(events) << c.name;
    EXPECT_EQ(events->events(), c.expected) << c.name;
    EXPECT_TRUE(f.raised.empty()) << c.name << ": raised only when asked";
    std::move(*events).raise();
    EXPECT_EQ(f.raised, c.expected) << c.name;
  }
  EXPECT_EQ(f.adapter.handle_root_request()->nodes->at(3), renamed);
}

TEST(A11yAdapterTest, TheWindowsFocusAnnouncesTheFocusedNodeWhenGained) {
  Fixture f;
  f.initial->initial = tree(2);
  f.adapter.handle_root_request();
  EXPECT_FALSE(f.adapter.update_window_focus_state(false)) << "losing the focus announces nothing";
  std::optional<QueuedEvents> moved = f.adapter.update_if_active(tree(3));
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->events().empty()) << "no focus event while the window is not focused";
  std::optional<QueuedEvents> gained = f.adapter.update_window_focus_state(true);
  ASSERT_TRUE(gained);
  EXPECT_EQ(gained->events(), (std::vector<Event>{{Event::Kind::focus_changed, 3}}));
  EXPECT_FALSE(f.adapter.update_window_focus_state(true)) << "no change";
}

TEST(A11yAdapterTest, ActionsReachTheHandlerOnlyForNodesOfTheTree) {
  Fixture f;
  f.initial->initial = tree(2);
  f.adapter.handle_root_request();
  EXPECT_TRUE(f.adapter.do_action({Action::click, 2}));
  EXPECT_FALSE(f.adapter.do_action({Action::focus, 99}));
  EXPECT_EQ(f.done, (std::vector<ActionRequest>{{Action::click, 2}}));
}

}  // namespace
}  // namespace host::a11y
