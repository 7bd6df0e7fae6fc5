/*
 * Checks the tab controller against groups that the tests write straight into its map, with real
 * test windows behind the tabs. Most tests build a fixture, seed groups under chosen keys, run one
 * operation and compare the resulting keys and id order. Selection is judged by how often the test
 * platform's windows were activated, and time stamps by the dispatcher's clock. The last test goes
 * through window opening instead, with tabs supplied by the platform.
 */
#include "framework/app/system_window_tabs.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix::app {
namespace {

using testing::TestApp;
using Groups = SystemWindowTabController::Groups;

// An App with `count` windows and a tab for each.
struct SystemWindowTabsFixture {
  TestApp test;
  // Declared after `test`, so it is destroyed first and the borrow ends before the App it came
  // from.
  AppMut app = test.borrow();
  std::vector<SystemWindowTab> tabs;

  explicit SystemWindowTabsFixture(int count) {
    for (int i = 0; i < count; ++i) {
      AnyWindowHandle handle = testing::open_test_window(*app);
      // The default Instant serves as the unstamped value that the activation test compares with.
      tabs.push_back(SystemWindowTab{handle.id, SharedString(fmt::format("tab {}", i)), handle, Instant{}});
    }
  }

  SystemWindowTabController& controller() { return app->write_global<SystemWindowTabController>(); }
  // Casts away the const of the public accessor so that a test can seed groups under exact keys,
  // without going through add_window.
  Groups& groups() { return const_cast<Groups&>(controller().groups()); }
  // The index is the order of opening, which matches the index into `tabs`.
  size_t activations(size_t window) { return test.platform->windows()[window]->activations; }
  std::vector<WindowId> ids(const std::vector<SystemWindowTab>& group) {
    std::vector<WindowId> out;
    for (const SystemWindowTab& tab : group) out.push_back(tab.id);
    return out;
  }
};

TEST(SystemWindowTabsTest, SelectionWrapsAroundTheGroup) {
  SystemWindowTabsFixture f(3);
  f.groups()[0] = f.tabs;
  // From index 2, next is (2 + 1) % 3 = 0.
  SystemWindowTabController::select_next_tab(*f.app, f.tabs[2].id);
  EXPECT_EQ(f.activations(0), 1u);
  // From index 0, previous is (0 + 3 - 1) % 3 = 2.
  SystemWindowTabController::select_previous_tab(*f.app, f.tabs[0].id);
  EXPECT_EQ(f.activations(2), 1u);
}

TEST(SystemWindowTabsTest, SelectionInAGroupOfOneActivatesTheWindowItself) {
  SystemWindowTabsFixture f(1);
  f.groups()[0] = f.tabs;
  SystemWindowTabController::select_next_tab(*f.app, f.tabs[0].id);
  SystemWindowTabController::select_previous_tab(*f.app, f.tabs[0].id);
  // With one tab both directions give index 0, so the two calls activate the same window twice.
  EXPECT_EQ(f.activations(0), 2u);
}

TEST(SystemWindowTabsTest, AWindowInNoGroupChangesNothing) {
  SystemWindowTabsFixture f(3);
  f.groups()[0] = {f.tabs[0], f.tabs[1]};
  // A copy, not a reference, so that the later comparison sees any change the calls made.
  Groups before = f.controller().groups();
  WindowId outsider = f.tabs[2].id;
  SystemWindowTabController::select_next_tab(*f.app, outsider);
  SystemWindowTabController::merge_all_windows(*f.app, outsider);
  SystemWindowTabController::move_tab_to_new_window(*f.app, outsider);
  SystemWindowTabController::record_activation(*f.app, outsider);
  EXPECT_EQ(f.controller().groups(), before);
  EXPECT_EQ(f.activations(0) + f.activations(1), 0u);
}

TEST(SystemWindowTabsTest, NewGroupsTakeTheKeyAfterTheLargestInUse) {
  SystemWindowTabsFixture f(4);
  SystemWindowTabController::move_tab_to_new_window(*f.app, f.tabs[0].id);
  // Opening the fixture's windows put no tabs into the controller, so there is nothing to move.
  EXPECT_TRUE(f.controller().groups().empty()) << "a window in no group moves nothing";

  // The gap between keys 0 and 3 shows that the new key is 3 + 1 = 4 and that gaps are not filled.
  f.groups()[0] = {f.tabs[0], f.tabs[1]};
  f.groups()[3] = {f.tabs[2]};
  SystemWindowTabController::move_tab_to_new_window(*f.app, f.tabs[0].id);
  EXPECT_EQ(f.ids(f.controller().groups().at(4)), std::vector<WindowId>{f.tabs[0].id});
  EXPECT_EQ(f.ids(f.controller().groups().at(0)), std::vector<WindowId>{f.tabs[1].id});

  f.groups().clear();
  f.groups()[1] = {f.tabs[0]};
  // The fellows are tab 2 alone, which matches no group, so the whole list becomes group 2 in the
  // order given.
  SystemWindowTabController::add_window(*f.app, f.tabs[3].id, {f.tabs[3], f.tabs[2]});
  EXPECT_EQ(f.ids(f.controller().groups().at(2)), (std::vector<WindowId>{f.tabs[3].id, f.tabs[2].id}));
  EXPECT_EQ(f.ids(f.controller().groups().at(1)), std::vector<WindowId>{f.tabs[0].id});
}

TEST(SystemWindowTabsTest, NewWindowJoinsTheGroupOfExactlyItsFellowTabs) {
  SystemWindowTabsFixture f(4);
  f.groups()[5] = {f.tabs[2], f.tabs[1]};
  // The fellows, tabs 1 and 2, match group 5 although it lists them the other way round. The group
  // keeps its own order and gets the new tab at its end.
  SystemWindowTabController::add_window(*f.app, f.tabs[3].id, {f.tabs[1], f.tabs[3], f.tabs[2]});
  ASSERT_EQ(f.controller().groups().size(), 1u);
  EXPECT_EQ(f.ids(f.controller().groups().at(5)), (std::vector<WindowId>{f.tabs[2].id, f.tabs[1].id, f.tabs[3].id}));

  // Tab 1 is given but not window 0's own tab, so add_window returns before it compares any group.
  SystemWindowTabController::add_window(*f.app, f.tabs[0].id, {f.tabs[1]});
  EXPECT_EQ(f.controller().groups().size(), 1u) << "a list without the window's own tab is dropped";
}

TEST(SystemWindowTabsTest, ClosingTheOnlyWindowOfAGroupRemovesTheGroup) {
  SystemWindowTabsFixture f(2);
  f.groups()[0] = {f.tabs[0]};
  f.groups()[1] = {f.tabs[1]};
  std::optional<SystemWindowTab> removed = SystemWindowTabController::update_for_window(*f.app, f.tabs[0].id);
  EXPECT_EQ(removed, f.tabs[0]);
  // The key goes with the last tab; an empty list under it would still count as a group.
  EXPECT_EQ(f.controller().groups().count(0), 0u);
  EXPECT_EQ(f.controller().groups().size(), 1u);
}

TEST(SystemWindowTabsTest, MergeKeepsTheWindowsGroupFirstThenTheOthers) {
  SystemWindowTabsFixture f(4);
  f.groups()[2] = {f.tabs[0], f.tabs[1]};
  // Tab 1 sits in both groups. The lookup settles on group 2, the smaller key, so its tabs 0 and 1
  // lead; the second tab 1 is skipped and tabs 2 and 3 follow under the new key 0.
  f.groups()[7] = {f.tabs[1], f.tabs[2], f.tabs[3]};
  SystemWindowTabController::merge_all_windows(*f.app, f.tabs[1].id);
  ASSERT_EQ(f.controller().groups().size(), 1u);
  EXPECT_EQ(f.ids(f.controller().groups().at(0)),
            (std::vector<WindowId>{f.tabs[0].id, f.tabs[1].id, f.tabs[2].id, f.tabs[3].id}));
}

TEST(SystemWindowTabsTest, ActivationStampsTheWindowsTabInEveryGroup) {
  SystemWindowTabsFixture f(2);
  f.groups()[0] = {f.tabs[0], f.tabs[1]};
  f.groups()[1] = {f.tabs[0]};
  // Moves the clock off zero, so that a stamped tab differs from an untouched one.
  f.test.platform->dispatcher()->advance_clock(Duration(3, 0));
  SystemWindowTabController::record_activation(*f.app, f.tabs[0].id);
  EXPECT_EQ(f.controller().groups().at(0)[0].activated_at.secs, 3u);
  EXPECT_EQ(f.controller().groups().at(1)[0].activated_at.secs, 3u);
  // Tab 1 shares a group with the activated window but is not stamped itself.
  EXPECT_EQ(f.controller().groups().at(0)[1].activated_at.secs, 0u);
}

TEST(SystemWindowTabsTest, FirstWindowDecidesTheTabBarAndItsPlatformGroupIsKept) {
  TestApp test;
  AppMut app = test.borrow();
  EXPECT_EQ(app->read_global<SystemWindowTabController>().tab_bar_visible(), std::nullopt);
  // The id the first window will get: slot 0 is a sentinel, so the first slot is 1, and reserving
  // it raises its version from 0 to 1. The platform's tab must carry this id before the window
  // exists, or add_window would drop the list.
  WindowId next{1, 1};
  AnyWindowHandle expected{next, TypeId::of<testing::TestView>()};
  test.platform->set_window_tabs(true, std::vector<SystemWindowTab>{{next, "only", expected, Instant{}}});
  testing::open_test_window(*app);
  // The second window reports a hidden tab bar and no tabs, and neither may alter what the first
  // one set.
  test.platform->set_window_tabs(false, std::nullopt);
  testing::open_test_window(*app);
  const auto& controller = app->read_global<SystemWindowTabController>();
  EXPECT_EQ(controller.tab_bar_visible(), true);
  ASSERT_EQ(controller.groups().size(), 1u);
  EXPECT_EQ(controller.groups().at(0)[0].handle, expected);
}

}  // namespace
}  // namespace brix::app
