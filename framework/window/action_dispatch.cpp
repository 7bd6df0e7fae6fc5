/*
 * Dispatches one action through the listeners registered for its type. Capture goes from the
 * global listeners to the window's root and down the path of nodes; bubble goes back the same way.
 * The app's propagate flag steers it all: capture goes on unless a listener clears the flag, while
 * bubble clears it before each listener, which must set it again to let the action pass.
 */
#include "framework/app/app.h"
#include "framework/key_dispatch/dispatch_tree.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Calls the node's listeners of the action's type in the phase; answers whether the
// dispatch goes on. A bubble listener handles the action unless it lets it propagate.
bool call_node(const DispatchNode& node, const Action& action, DispatchPhase phase, Window& window, App& app) {
  // Walks a copy, so a listener that changes the node's list does not upset the loop.
  std::vector<DispatchNode::ActionEntry> listeners = node.action_listeners;
  for (const DispatchNode::ActionEntry& entry : listeners) {
    if (entry.action_type != action.type_id()) continue;
    if (phase == DispatchPhase::Bubble) app.set_propagate_event(false);
    (*entry.listener)(action, phase, window, app);
    if (!app.propagating()) return false;
  }
  return true;
}

// The window's root listeners, called like a node's.
bool call_window_root(ActionListeners& listeners, const Action& action, DispatchPhase phase, App& app) {
  // The return in the lambda ends just the lambda, so this carries the answer out.
  bool go_on = true;
  with_listeners_taken(listeners, action.type_id(), [&](const std::vector<ActionListener>& taken) {
    for (const ActionListener& listener : taken) {
      if (phase == DispatchPhase::Bubble) app.set_propagate_event(false);
      (*listener)(action, phase, app);
      if (!app.propagating()) {
        go_on = false;
        return;
      }
    }
  });
  return go_on;
}

// The phases of one action dispatch; answers whether a listener handled the action.
bool dispatch_through_phases(const DispatchTree& tree, Window& window, std::optional<size_t> target,
                             const Action& action, App& app, ActionListeners& window_listeners) {
  DispatchPath path;
  // Without a target the path stays empty, and just the global and root listeners run.
  if (target) path = tree.dispatch_path(*target);
  // An earlier dispatch may have left the flag cleared, and the capture phase does not set it
  // itself.
  app.set_propagate_event(true);
  ActionListeners& global = app.global_action_listeners();

  with_listeners_taken(global, action.type_id(), [&](const std::vector<ActionListener>& taken) {
    for (const ActionListener& listener : taken) {
      if (!app.propagating()) return;
      (*listener)(action, DispatchPhase::Capture, app);
    }
  });
  if (!app.propagating()) return true;

  if (!call_window_root(window_listeners, action, DispatchPhase::Capture, app)) return true;
  for (size_t i : path) {
    if (!call_node(tree.node(i), action, DispatchPhase::Capture, window, app)) return true;
  }
  // Steps back before reading, so end() is never dereferenced and an empty path is skipped.
  for (auto it = path.end(); it != path.begin();) {
    if (!call_node(tree.node(*--it), action, DispatchPhase::Bubble, window, app)) return true;
  }
  if (!call_window_root(window_listeners, action, DispatchPhase::Bubble, app)) return true;

  with_listeners_taken(global, action.type_id(), [&](const std::vector<ActionListener>& taken) {
    // Global listeners bubble in reverse order, unlike those of a node or the root.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      app.set_propagate_event(false);
      (*it)->operator()(action, DispatchPhase::Bubble, app);
      if (!app.propagating()) return;
    }
  });
  // Reached with the flag set, so with no global listener the action counts as unhandled.
  return !app.propagating();
}

}  // namespace

bool DispatchTree::dispatch_action(Window& window, std::optional<size_t> target, const Action& action, App& app,
                                   ActionListeners& window_listeners) const {
  bool handled = dispatch_through_phases(*this, window, target, action, app, window_listeners);
  // The hook runs after all phases, and just for a handled action while the keyboard is the input
  // in use.
  if (handled && app.after_action_setting() == App::AfterActionSetting::AfterActionsAndTyping &&
      window.input_modality() == InputModality::Keyboard) {
    app.run_after_action_hook(window);
  }
  return handled;
}

}  // namespace brix
