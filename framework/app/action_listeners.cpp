#include "framework/app/action_listeners.h"

#include "framework/app/app.h"

namespace brix {

namespace {

// Runs one phase over the listeners taken out of the map; answers false when there were
// none. The taken list goes back in front of the listeners registered during the calls.
bool run_phase(ActionListeners& listeners, const Action& action, DispatchPhase phase, App& app) {
  auto found = listeners.find(action.type_id());
  if (found == listeners.end()) return false;
  std::vector<ActionListener> taken = std::move(found->second);
  listeners.erase(found);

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

  std::vector<ActionListener>& now = listeners[action.type_id()];
  taken.insert(taken.end(), std::make_move_iterator(now.begin()), std::make_move_iterator(now.end()));
  now = std::move(taken);
  return true;
}

}  // namespace

void dispatch_action(ActionListeners& listeners, const Action& action, App& app) {
  app.set_propagate_event(true);
  if (!run_phase(listeners, action, DispatchPhase::Capture, app)) return;
  if (app.propagating()) run_phase(listeners, action, DispatchPhase::Bubble, app);
}

}  // namespace brix
