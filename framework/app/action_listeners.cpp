#include "framework/app/action_listeners.h"

#include "framework/app/app.h"

namespace brix {

bool with_listeners_taken(ActionListeners& listeners, TypeId type,
                          FunctionRef<void(const std::vector<ActionListener>&)> f) {
  auto found = listeners.find(type);
  if (found == listeners.end()) return false;
  std::vector<ActionListener> taken = std::move(found->second);
  listeners.erase(found);
  f(taken);
  std::vector<ActionListener>& now = listeners[type];
  taken.insert(taken.end(), std::make_move_iterator(now.begin()), std::make_move_iterator(now.end()));
  now = std::move(taken);
  return true;
}

namespace {

// Runs one phase over the listeners; answers false when there were none.
bool run_phase(ActionListeners& listeners, const Action& action, DispatchPhase phase, App& app) {
  return with_listeners_taken(listeners, action.type_id(), [&](const std::vector<ActionListener>& taken) {
    auto call = [&](const ActionListener& listener) {
      (*listener)(action, phase, app);
      return app.propagating();
    };
    if (phase == DispatchPhase::Capture) {
      for (const ActionListener& listener : taken) {
        if (!call(listener)) break;
      }
    } else {
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        if (!call(*it)) break;
      }
    }
  });
}

}  // namespace

void dispatch_action(ActionListeners& listeners, const Action& action, App& app) {
  app.set_propagate_event(true);
  if (!run_phase(listeners, action, DispatchPhase::Capture, app)) return;
  if (app.propagating()) run_phase(listeners, action, DispatchPhase::Bubble, app);
}

}  // namespace brix
