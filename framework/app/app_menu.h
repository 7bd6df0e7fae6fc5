#pragma once

#include "framework/keymap/action.h"

namespace brix {

class App;

// The application menu's requests: they reach the active window, or the App-level action
// listeners when no window of the App is active.
struct AppMenu {
  // Dispatches the action from the active window's focused element, else to the App.
  static void route_to_window(App& app, const Action& action);
  // Whether the menu item of the action is enabled.
  static bool validate_action(App& app, const Action& action);
  // Clears every window's pending keystrokes.
  static void before_menu_opens(App& app);
};

}  // namespace brix
