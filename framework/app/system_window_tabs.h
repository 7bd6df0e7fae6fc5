#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "framework/platform/system_window_tab.h"
#include "framework/platform/window_id.h"

namespace brix {
class App;
}

namespace brix::app {

// The App's mirror of the native tab groups of its windows, so that it can answer the
// platform's tab commands itself. Every operation but `install` goes through
// `App::write_global`, which queues the notification for the controller's observers.
class SystemWindowTabController {
 public:
  using Groups = std::map<uint64_t, std::vector<SystemWindowTab>>;

  static void install(App& app);
  // The first window decides whether the tab bar shows.
  static void set_if_unset(App& app, bool visible);
  // A new window with its platform's tab group (its own tab included).
  static void add_window(App& app, WindowId window, std::vector<SystemWindowTab> tabs);
  // Removes the window's tab, and any group left empty; answers the tab.
  static std::optional<SystemWindowTab> update_for_window(App& app, WindowId window);
  static void record_activation(App& app, WindowId window);
  static void select_next_tab(App& app, WindowId window);
  static void select_previous_tab(App& app, WindowId window);
  static void merge_all_windows(App& app, WindowId window);
  static void move_tab_to_new_window(App& app, WindowId window);

  const Groups& groups() const { return groups_; }
  std::optional<bool> tab_bar_visible() const { return tab_bar_visible_; }
  void set_tab_bar_visible(bool visible) { tab_bar_visible_ = visible; }

 private:
  struct Position {
    uint64_t group;
    size_t index;
  };
  std::optional<Position> find(WindowId window) const;
  uint64_t next_key() const;
  static void select_tab(App& app, WindowId window, bool next);

  Groups groups_;
  std::optional<bool> tab_bar_visible_;
};

}  // namespace brix::app
