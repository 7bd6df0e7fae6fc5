#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/fx_hash.h"
#include "base/unique_function.h"
#include "framework/keymap/action.h"
#include "framework/support/function_ref.h"
#include "framework/support/type_id.h"

namespace brix {

class App;

// The phase of an action's dispatch: from the root down, then back up.
enum class DispatchPhase : uint8_t { Bubble = 0, Capture = 1 };

using ActionListener = std::shared_ptr<base::UniqueFunction<void(const Action&, DispatchPhase, App&)>>;
// Listeners filed under the type of the action they handle, in registration order.
using ActionListeners = base::FxHashMap<TypeId, std::vector<ActionListener>>;

// Calls `f` with the listeners filed under the type, taken out of the map for the call so
// that listeners may register more meanwhile: those go back behind the taken ones. Answers
// false, without calling, when none are filed.
bool with_listeners_taken(ActionListeners& listeners, TypeId type,
                          FunctionRef<void(const std::vector<ActionListener>&)> f);

// Dispatches the action to the listeners filed under its type: the capture phase in
// registration order, then, unless a listener stopped propagation, the bubble phase in
// reverse order. Listeners may register more listeners meanwhile: those join behind the
// existing ones.
void dispatch_action(ActionListeners& listeners, const Action& action, App& app);

}  // namespace brix
