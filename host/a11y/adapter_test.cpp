/*
 * Drives an Adapter from both of its sides: the bus side through ToolCallbacks, the window side
 * through tree updates and focus changes. An activation fetches the initial tree; after it a case
 * reads the tree with a root request, sends updates, and compares the returned events, the view
 * and the actions that reached the handler. The fixture's vectors and counters record what the
 * adapter calls back. One case runs the bus side on its own thread, where timing decides how many
 * clicks succeed, so it checks totals instead of exact steps.
 */
#include "host/a11y/adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace host::a11y {
namespace {

// Offers click and nothing else, so a click is accepted wherever the node is in the tree and a
// focus action is refused. Bounds and actions are the same for every node, so two built from equal
// arguments compare equal, which the "unchanged node" case depends on.
Node node(Role role, std::string name, std::vector<NodeId> children = {}) {
  return Node{role, std::move(name), Rect{0, 0, 10, 10}, std::move(children), {Action::click}};
}

// Only the focus varies, so going from tree(2) to tree(3) is a pure focus move with no changed
// node.
TreeUpdate tree(NodeId focus) {
  return TreeUpdate{
      {{1, node(Role::window, "Settings", {2, 3})}, {2, node(Role::button, "Save")}, {3, node(Role::label, "Ready")}},
      NodeId{1},
      focus};
}

// An empty `initial` plays a window that has no tree yet. The tree is returned as a copy, so a
// later activation can be given it again, and `asked` shows whether the adapter asked more often
// than it needed to.
struct Initial final : ActivationHandler {
  std::optional<TreeUpdate> initial;
  int asked = 0;
  std::optional<TreeUpdate> request_initial_tree() override {
    ++asked;
    return initial;
  }
};

// Writes into a vector owned by the fixture, without a lock. That holds as long as one thread
// delivers the actions and the vector is read only after that thread is done.
struct Actions final : ActionHandler {
  std::vector<ActionRequest>* done;
  explicit Actions(std::vector<ActionRequest>* out) : done(out) {}
  void do_action(const ActionRequest& request) override { done->push_back(request); }
};

// Members are destroyed in reverse order, so the adapter and the callbacks go before the vectors
// and counters they write to; keep those two declared last. The lambdas capture `this`, so a
// fixture must stay where it was built.
struct Fixture {
  std::shared_ptr<Initial> initial = std::make_shared<Initial>();
  std::vector<ActionRequest> done;
  int deactivations = 0;
  std::vector<Event> raised;
  std::shared_ptr<ToolCallbacks> callbacks =
      std::make_shared<ToolCallbacks>(initial, std::make_shared<Actions>(&done), [this] { ++deactivations; });
  // The window starts out focused, which is why a moved focus is announced in cases that never
  // report a focus change of the window.
  Adapter adapter{7, true, callbacks};
  Fixture() {
    adapter.set_event_sink([this](const Event& e) { raised.push_back(e); });
  }
  // A tool reaches the window, as the bus thread tells it, and then asks for its root.
  std::optional<TreeView> activate(TreeUpdate first) {
    // Has to be set before activate(), which asks for the tree and returns false when there is
    // none.
    initial->initial = std::move(first);
    callbacks->activate();
    return adapter.handle_root_request();
  }
};

TEST(A11yAdapterTest, NothingIsKeptOrRaisedUntilAToolReachesTheWindow) {
  Fixture f;
  EXPECT_FALSE(f.adapter.update_if_active(tree(2)));
  EXPECT_FALSE(f.adapter.update_window_focus_state(false));
  EXPECT_FALSE(f.callbacks->do_action({Action::click, 2}));
  EXPECT_EQ(f.initial->asked, 0);
  EXPECT_FALSE(f.adapter.handle_root_request()) << "no tool reached the window: nothing is asked of it";
  EXPECT_EQ(f.initial->asked, 0);

  // A failed activation leaves the adapter inactive, so the root request after it still finds
  // nothing, and the next activation asks again.
  EXPECT_FALSE(f.callbacks->activate()) << "no tree to give yet";
  EXPECT_FALSE(f.adapter.handle_root_request());
  EXPECT_FALSE(f.adapter.is_active());
  f.initial->initial = tree(2);
  EXPECT_TRUE(f.callbacks->activate());
  std::optional<TreeView> view = f.adapter.handle_root_request();
  ASSERT_TRUE(view);
  EXPECT_TRUE(f.adapter.is_active());
  EXPECT_EQ(view->root, 1u);
  EXPECT_EQ(view->focus, 2u);
  EXPECT_EQ(view->nodes->at(1).children, (std::vector<NodeId>{2, 3}));
  EXPECT_EQ(view->nodes->at(2).name, "Save");
  EXPECT_TRUE(f.callbacks->activate());
  f.adapter.handle_root_request();
  // One request came from the activation that found no tree and one from the activation that got
  // it. The third activation and the root requests add none.
  EXPECT_EQ(f.initial->asked, 2) << "asked until it had a tree, then never again";
  EXPECT_TRUE(f.raised.empty()) << "the first tree is read, not announced";
}

TEST(A11yAdapterTest, ADeactivationForgetsTheTreeUntilTheNextActivationGivesAFirstOneAgain) {
  Fixture f;
  f.activate(tree(2));
  ASSERT_TRUE(f.adapter.update_if_active(tree(3)));
  f.callbacks->deactivate();
  EXPECT_EQ(f.deactivations, 1);
  f.callbacks->deactivate();
  EXPECT_EQ(f.deactivations, 1) << "told once per activation";
  EXPECT_FALSE(f.callbacks->do_action({Action::click, 2}));
  EXPECT_FALSE(f.adapter.update_if_active(tree(3))) << "updates are dropped again";
  EXPECT_FALSE(f.adapter.handle_root_request());
  EXPECT_FALSE(f.adapter.is_active());

  // Shares no id with the earlier tree, so any leftover node would show: the size would exceed 1,
  // or the click on node 2 would be accepted.
  TreeUpdate about{{{10, node(Role::window, "About")}}, NodeId{10}, 10};
  std::optional<TreeView> view = f.activate(about);
  ASSERT_TRUE(view);
  EXPECT_EQ(f.initial->asked, 2);
  EXPECT_EQ(view->root, 10u);
  EXPECT_EQ(view->nodes->size(), 1u) << "nothing of the tree before the deactivation";
  EXPECT_TRUE(f.callbacks->do_action({Action::click, 10}));
  EXPECT_FALSE(f.callbacks->do_action({Action::click, 2}));
  EXPECT_EQ(f.done, (std::vector<ActionRequest>{{Action::click, 10}}));
}

TEST(A11yAdapterTest, UpdatesOfAnActiveTreeRaiseWhatChanged) {
  Fixture f;
  f.activate(tree(2));
  struct Case {
    const char* name;
    TreeUpdate update;
    std::vector<Event> expected;
  };
  Node renamed = node(Role::label, "Saved");
  // The cases run in order on one adapter, each starting from the tree the previous one left. No
  // root is given, so node 1 stays the root, and nodes that are not sent keep their data: after
  // the second case node 3 is "Saved", and it still is after the focus-only update.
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
  f.activate(tree(2));
  EXPECT_FALSE(f.adapter.update_window_focus_state(false)) << "losing the focus announces nothing";
  // The result has a value because the tree is active, while its event list is empty because
  // nothing is to be announced. An inactive adapter gives no value at all.
  std::optional<QueuedEvents> moved = f.adapter.update_if_active(tree(3));
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->events().empty()) << "no focus event while the window is not focused";
  std::optional<QueuedEvents> gained = f.adapter.update_window_focus_state(true);
  ASSERT_TRUE(gained);
  // The focus went from 2 to 3 while the window was unfocused. That move was held back, so the
  // event on regaining the focus names 3, the current node.
  EXPECT_EQ(gained->events(), (std::vector<Event>{{Event::Kind::focus_changed, 3}}));
  EXPECT_FALSE(f.adapter.update_window_focus_state(true)) << "no change";
}

TEST(A11yAdapterTest, ActionsReachTheHandlerOnlyForNodesOfTheTreeThatOfferThem) {
  Fixture f;
  f.activate(tree(2));
  EXPECT_TRUE(f.callbacks->do_action({Action::click, 2}));
  EXPECT_FALSE(f.callbacks->do_action({Action::focus, 2})) << "Save offers no focus";
  EXPECT_FALSE(f.callbacks->do_action({Action::focus, 99}));
  EXPECT_EQ(f.callbacks->actions_of(2), (std::vector<Action>{Action::click}));
  // No value means the node is not in the tree; an empty list would mean a node that offers
  // nothing.
  EXPECT_EQ(f.callbacks->actions_of(99), std::nullopt);
  EXPECT_EQ(f.done, (std::vector<ActionRequest>{{Action::click, 2}}));
}

// The bus thread acts while the window's thread updates the tree: each sees the other's
// writes whole (run under ThreadSanitizer to prove it).
TEST(A11yAdapterTest, TheBusThreadActsWhileTheWindowUpdates) {
  Fixture f;
  f.activate(tree(2));
  constexpr int kRounds = 2000;
  std::atomic<int> acted{0};
  std::thread bus([&] {
    for (int i = 0; i < kRounds; ++i) acted += f.callbacks->do_action({Action::click, 3}) ? 1 : 0;
  });
  for (int i = 0; i < kRounds; ++i) {
    Node ready = node(Role::label, "Ready");
    // Odd rounds take click away from node 3 and even rounds give it back, so whether a click is
    // accepted depends on which update the bus thread meets.
    if (i % 2 == 1) ready.actions.clear();
    f.adapter.update_if_active({{{3, ready}}, std::nullopt, 2});
  }
  bus.join();
  EXPECT_LE(acted.load(), kRounds);
  // Any count from 0 to 2000 is valid. What must hold is that each accepted click reached the
  // handler exactly once and no refused one did. The join above has to come first, since `done`
  // has no lock.
  EXPECT_EQ(f.done.size(), static_cast<size_t>(acted.load()));
}

// 1 window {2 toolbar {4 Save, 5 Open}, 3 status}, focus on Save.
TreeUpdate toolbar_tree() {
  return TreeUpdate{{{1, node(Role::window, "Settings", {2, 3})},
                     {2, node(Role::group, "Toolbar", {4, 5})},
                     {3, node(Role::label, "Ready")},
                     {4, node(Role::button, "Save")},
                     {5, node(Role::button, "Open")}},
                    NodeId{1},
                    4};
}

TEST(A11yAdapterTest, AfterEachUpdateTheTreeHoldsExactlyWhatItsRootLeadsTo) {
  using Kind = Event::Kind;
  struct Case {
    const char* name;
    std::vector<TreeUpdate> updates;
    // The ids expected in the tree after the last update, in any order; both sides are sorted
    // before they are compared.
    std::vector<NodeId> kept;
    NodeId focus;
    std::vector<Event> last_events;
  };
  // Leaving 2 out of the window's children cuts off the whole toolbar: 2, 4 and 5 all go, though
  // the update never mentions 4 or 5.
  Node window_with_status_only = node(Role::window, "Settings", {3});
  // Removed nodes get no event of their own; the changed parent stands for them. The expected
  // focus is the requested node if the tree holds it, else the previous focus if that is still
  // held, else the root. So asking for the stray 6 leaves the focus on 4, while losing 4 with its
  // toolbar moves it to 1.
  for (const Case& c : std::initializer_list<Case>{
           {"a subtree removed with the focus moved out of it",
            {{{{1, window_with_status_only}}, std::nullopt, 3}},
            {1, 3},
            3,
            {{Kind::node_changed, 1}, {Kind::focus_changed, 3}}},
           {"a subtree removed while focused inside: the focus falls back to the root",
            {{{{1, window_with_status_only}}, std::nullopt, 4}},
            {1, 3},
            1,
            {{Kind::node_changed, 1}, {Kind::focus_changed, 1}}},
           {"a node moved to a new parent",
            {{{{2, node(Role::group, "Toolbar", {4})}, {3, node(Role::list, "Recent", {5})}}, std::nullopt, 4}},
            {1, 2, 3, 4, 5},
            4,
            {{Kind::node_changed, 2}, {Kind::node_changed, 3}}},
           {"a subtree moved under a new parent keeps its own children",
            {{{{1, window_with_status_only}, {3, node(Role::list, "Recent", {2})}}, std::nullopt, 4}},
            {1, 2, 3, 4, 5},
            4,
            {{Kind::node_changed, 1}, {Kind::node_changed, 3}}},
           {"the root replaced",
            {{{{10, node(Role::window, "About", {11})}, {11, node(Role::button, "Close")}}, NodeId{10}, 11}},
            {10, 11},
            11,
            {{Kind::node_changed, 10}, {Kind::node_changed, 11}, {Kind::focus_changed, 11}}},
           {"the root replaced by one that takes over a subtree",
            {{{{10, node(Role::window, "About", {2})}}, NodeId{10}, 4}},
            {10, 2, 4, 5},
            4,
            {{Kind::node_changed, 10}}},
           {"a node sent without a parent is neither kept nor announced",
            {{{{6, node(Role::button, "Stray")}}, std::nullopt, 6}},
            {1, 2, 3, 4, 5},
            4,
            {}},
           {"a removed node named again without its data stays gone",
            {{{{1, window_with_status_only}}, std::nullopt, 3},
             {{{1, node(Role::window, "Settings", {2, 3})}}, std::nullopt, 2}},
            {1, 3},
            3,
            {{Kind::node_changed, 1}}},
           {"a removed node sent again comes back",
            {{{{1, window_with_status_only}}, std::nullopt, 3},
             {{{1, node(Role::window, "Settings", {2, 3})}, {2, node(Role::group, "Toolbar")}}, std::nullopt, 2}},
            {1, 2, 3},
            2,
            {{Kind::node_changed, 1}, {Kind::node_changed, 2}, {Kind::focus_changed, 2}}},
           {"children that lead back up are visited once",
            {{{{5, node(Role::button, "Open", {1, 2})}}, std::nullopt, 4}},
            {1, 2, 3, 4, 5},
            4,
            {{Kind::node_changed, 5}}},
       }) {
    Fixture f;
    f.activate(toolbar_tree());
    std::optional<QueuedEvents> events;
    // Each result replaces the one before, so only the events of the last update are compared.
    for (const TreeUpdate& update : c.updates) events = f.adapter.update_if_active(update);
    ASSERT_TRUE(events) << c.name;
    EXPECT_EQ(events->events(), c.last_events) << c.name;

    std::optional<TreeView> view = f.adapter.handle_root_request();
    ASSERT_TRUE(view) << c.name;
    std::vector<NodeId> held;
    for (const auto& entry : *view->nodes) held.push_back(entry.first);
    std::ranges::sort(held);
    std::vector<NodeId> kept = c.kept;
    std::ranges::sort(kept);
    EXPECT_EQ(held, kept) << c.name;
    EXPECT_EQ(view->focus, c.focus) << c.name;

    std::vector<ActionRequest> reaching;
    // Covers the ids of the starting tree, the stray 6 and the replacement window's 10 and 11.
    // Every node offers click, so acceptance depends on membership alone.
    for (NodeId id : {1, 2, 3, 4, 5, 6, 10, 11}) {
      bool in_tree = std::ranges::find(kept, id) != kept.end();
      EXPECT_EQ(f.callbacks->do_action({Action::click, id}), in_tree) << c.name << ": node " << id;
      if (in_tree) reaching.push_back({Action::click, id});
    }
    EXPECT_EQ(f.done, reaching) << c.name << ": only nodes of the tree reach the handler";
  }
}

}  // namespace
}  // namespace host::a11y
