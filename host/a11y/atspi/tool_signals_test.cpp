#include "host/a11y/atspi/tool_signals.h"

#include <gtest/gtest.h>

#include "host/a11y/atspi/names.h"

namespace host::a11y::atspi {
namespace {

using Nodes = std::unordered_map<NodeId, Node>;

Nodes dialog(std::string title, std::vector<NodeId> children) {
  Nodes nodes{{1, Node{Role::window, std::move(title), std::nullopt, children, {}}}};
  for (NodeId child : children) nodes.emplace(child, Node{Role::button, "Button " + std::to_string(child), {}, {}, {}});
  return nodes;
}

ToolSignal changed(const char* member, std::string kind, int32_t detail, decltype(ToolSignal::data) data,
                   NodeId node = 1) {
  return {node_path(7, node), "org.a11y.atspi.Event.Object", member, std::move(kind), detail, std::move(data)};
}

ToolSignal::ObjectReference child(NodeId node) { return {":1.5", node_path(7, node)}; }

TEST(ToolSignalsTest, ChangesAreToldAgainstWhatToolsLastHeard) {
  struct Case {
    const char* what;
    Nodes before;
    Nodes after;
    Event event;
    std::vector<ToolSignal> told;
  };
  std::vector<Case> cases{
      {"nothing changed", dialog("Settings", {2, 3}), dialog("Settings", {2, 3}), {Event::Kind::node_changed, 1}, {}},
      {"renamed",
       dialog("Settings", {2}),
       dialog("Preferences", {2}),
       {Event::Kind::node_changed, 1},
       {changed("PropertyChange", "accessible-name", 0, std::string("Preferences"))}},
      {"a child added in the middle",
       dialog("Settings", {2, 3}),
       dialog("Settings", {2, 4, 3}),
       {Event::Kind::node_changed, 1},
       {changed("ChildrenChanged", "add", 1, child(4))}},
      {"a child removed, at its old place",
       dialog("Settings", {2, 3, 4}),
       dialog("Settings", {2, 4}),
       {Event::Kind::node_changed, 1},
       {changed("ChildrenChanged", "remove", 1, child(3))}},
      {"one child replaced by another",
       dialog("Settings", {2}),
       dialog("Settings", {3}),
       {Event::Kind::node_changed, 1},
       {changed("ChildrenChanged", "remove", 0, child(2)), changed("ChildrenChanged", "add", 0, child(3))}},
      {"a new node: its parent tells of it", dialog("Settings", {2}), dialog("Settings", {2, 3}),
       {Event::Kind::node_changed, 3}, {}},
      {"a node no longer in the tree", dialog("Settings", {2}), dialog("Settings", {}), {Event::Kind::node_changed, 2},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeAsTold told = TreeAsTold::of(TreeView{1, 1, true, &c.before});
    EXPECT_EQ(told.signals_for(c.event, TreeView{1, 1, true, &c.after}, ":1.5", 7), c.told);
  }
}

TEST(ToolSignalsTest, ARemovedChildIsToldOnceAndItsReturnIsToldAsNew) {
  Nodes three = dialog("Settings", {2, 3});
  Nodes two = dialog("Settings", {2});
  TreeAsTold told = TreeAsTold::of(TreeView{1, 1, true, &three});
  EXPECT_EQ(told.signals_for({Event::Kind::node_changed, 1}, TreeView{1, 1, true, &two}, ":1.5", 7),
            std::vector<ToolSignal>{changed("ChildrenChanged", "remove", 1, child(3))});
  EXPECT_TRUE(told.signals_for({Event::Kind::node_changed, 1}, TreeView{1, 1, true, &two}, ":1.5", 7).empty());
  EXPECT_EQ(told.signals_for({Event::Kind::node_changed, 1}, TreeView{1, 1, true, &three}, ":1.5", 7),
            std::vector<ToolSignal>{changed("ChildrenChanged", "add", 1, child(3))});
}

TEST(ToolSignalsTest, TheFocusLeavesOneNodeBeforeItReachesTheNext) {
  Nodes nodes = dialog("Settings", {2, 3});
  TreeAsTold told = TreeAsTold::of(TreeView{1, 2, true, &nodes});
  std::vector<ToolSignal> expected{
      changed("StateChanged", "focused", 0, 0, 2),
      changed("StateChanged", "focused", 1, 0, 3),
      {node_path(7, 3), "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0},
  };
  EXPECT_EQ(told.signals_for({Event::Kind::focus_changed, 3}, TreeView{1, 3, true, &nodes}, ":1.5", 7), expected);

  // The window got the focus back: the node is told again, with nothing to leave.
  expected.erase(expected.begin());
  EXPECT_EQ(told.signals_for({Event::Kind::focus_changed, 3}, TreeView{1, 3, true, &nodes}, ":1.5", 7), expected);

  // A focused node that was removed has nothing to leave either.
  Nodes without = dialog("Settings", {2});
  expected = {changed("StateChanged", "focused", 1, 0, 2), {node_path(7, 2), "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0}};
  EXPECT_EQ(told.signals_for({Event::Kind::focus_changed, 2}, TreeView{1, 2, true, &without}, ":1.5", 7), expected);
}

}  // namespace
}  // namespace host::a11y::atspi
