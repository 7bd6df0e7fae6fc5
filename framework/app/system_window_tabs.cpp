/*
 * Mirrors the platform's tab groups as lists of tabs under numeric keys, and answers tab commands
 * from that mirror. The static operations fetch the one controller from the App's globals and edit
 * its groups in place; selection only looks a window up and activates a neighbour. Windows enter
 * through add_window and leave through update_for_window, which moving a tab also uses. No
 * operation here leaves an empty group behind, and selecting relies on that when it takes an index
 * modulo the group's size.
 */
#include "framework/app/system_window_tabs.h"

#include <algorithm>

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix::app {

namespace {

std::vector<WindowId> sorted_ids(const std::vector<SystemWindowTab>& tabs, std::optional<WindowId> except) {
  std::vector<WindowId> ids;
  for (const SystemWindowTab& tab : tabs) {
    // A nullopt `except` is unequal to every id, so then no tab is left out.
    if (tab.id != except) ids.push_back(tab.id);
  }
  // Sorting makes two lists comparable as sets, whatever order each side keeps its tabs in.
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

void SystemWindowTabController::install(App& app) { app.set_global(SystemWindowTabController{}); }

std::optional<SystemWindowTabController::Position> SystemWindowTabController::find(WindowId window) const {
  // Groups are walked in ascending key order, so a window listed in two groups is found in the one
  // with the smaller key.
  for (const auto& [key, tabs] : groups_) {
    for (size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].id == window) return Position{key, i};
    }
  }
  return std::nullopt;
}

// The map is ordered, so its last key is the largest: groups 0 and 3 give 4, not the free 1.
uint64_t SystemWindowTabController::next_key() const { return groups_.empty() ? 0 : groups_.rbegin()->first + 1; }

void SystemWindowTabController::set_if_unset(App& app, bool visible) {
  auto& controller = app.write_global<SystemWindowTabController>();
  // Tests whether a value was stored, not the value itself: a stored false also stays.
  if (!controller.tab_bar_visible_) controller.tab_bar_visible_ = visible;
}

void SystemWindowTabController::add_window(App& app, WindowId window, std::vector<SystemWindowTab> tabs) {
  auto& controller = app.write_global<SystemWindowTabController>();
  auto own = std::find_if(tabs.begin(), tabs.end(), [&](const SystemWindowTab& tab) { return tab.id == window; });
  if (own == tabs.end()) return;
  // The new window joins the group whose tabs are exactly its fellows: a list of 1, 3, 2 for
  // window 3 looks for a group holding 1 and 2. A window alone has no fellows and so starts its
  // own group.
  std::vector<WindowId> fellows = sorted_ids(tabs, window);
  for (auto& [key, group] : controller.groups_) {
    if (sorted_ids(group, std::nullopt) == fellows) {
      group.push_back(*own);
      return;
    }
  }
  controller.groups_.emplace(controller.next_key(), std::move(tabs));
}

std::optional<SystemWindowTab> SystemWindowTabController::update_for_window(App& app, WindowId window) {
  auto& controller = app.write_global<SystemWindowTabController>();
  std::optional<SystemWindowTab> removed;
  for (auto group = controller.groups_.begin(); group != controller.groups_.end();) {
    std::vector<SystemWindowTab>& tabs = group->second;
    auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const SystemWindowTab& t) { return t.id == window; });
    if (tab != tabs.end()) {
      removed = std::move(*tab);
      tabs.erase(tab);
    }
    // Erasing yields the following group, so the walk goes on with a valid iterator.
    group = tabs.empty() ? controller.groups_.erase(group) : std::next(group);
  }
  return removed;
}

void SystemWindowTabController::record_activation(App& app, WindowId window) {
  auto& controller = app.write_global<SystemWindowTabController>();
  for (auto& [key, tabs] : controller.groups_) {
    for (SystemWindowTab& tab : tabs) {
      if (tab.id == window) tab.activated_at = app.background_executor().now();
    }
  }
}

void SystemWindowTabController::select_tab(App& app, WindowId window, bool next) {
  auto& controller = app.write_global<SystemWindowTabController>();
  std::optional<Position> position = controller.find(window);
  if (!position) return;
  const std::vector<SystemWindowTab>& tabs = controller.groups_.at(position->group);
  size_t count = tabs.size();
  // Adding count before subtracting keeps the unsigned index from wrapping below zero: from 0 in a
  // group of 3, previous is (0 + 3 - 1) % 3 = 2.
  size_t chosen = next ? (position->index + 1) % count : (position->index + count - 1) % count;
  WindowId target = tabs[chosen].handle.id;
  // The window may be gone by now; a failed update is dropped, as there is nothing left to
  // activate.
  base::Result<void> ignored =
      app.update_window(target, [](AnyView, Window& w, App&) { w.platform_window().activate(); });
  (void)ignored;
}

void SystemWindowTabController::select_next_tab(App& app, WindowId window) { select_tab(app, window, true); }

void SystemWindowTabController::select_previous_tab(App& app, WindowId window) { select_tab(app, window, false); }

void SystemWindowTabController::merge_all_windows(App& app, WindowId window) {
  auto& controller = app.write_global<SystemWindowTabController>();
  std::optional<Position> position = controller.find(window);
  if (!position) return;
  // A copy, since the window's own group is also walked below, where its tabs are recognised and
  // skipped.
  std::vector<SystemWindowTab> merged = controller.groups_.at(position->group);
  size_t n = merged.size();
  Groups taken = std::move(controller.groups_);
  controller.groups_.clear();
  for (auto& [key, tabs] : taken) {
    for (SystemWindowTab& tab : tabs) {
      // Only the first n entries, the window's own group, are compared. The end is computed anew
      // each time because push_back may reallocate `merged`.
      bool already = std::find(merged.begin(), merged.begin() + static_cast<ptrdiff_t>(n), tab) !=
                     merged.begin() + static_cast<ptrdiff_t>(n);
      if (!already) merged.push_back(std::move(tab));
    }
  }
  controller.groups_.emplace(0, std::move(merged));
}

void SystemWindowTabController::move_tab_to_new_window(App& app, WindowId window) {
  // Removal comes before the key is chosen. With groups 0 and 3, a window alone in 3 empties that
  // group, and its new group gets key 1.
  std::optional<SystemWindowTab> removed = update_for_window(app, window);
  auto& controller = app.write_global<SystemWindowTabController>();
  if (!removed) return;
  controller.groups_.emplace(controller.next_key(), std::vector<SystemWindowTab>{std::move(*removed)});
}

}  // namespace brix::app
