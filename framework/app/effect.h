#pragma once

#include <optional>
#include <variant>

#include "base/unique_function.h"
#include "framework/app/entity_handle.h"
#include "framework/platform/window_id.h"
#include "framework/support/arena.h"
#include "framework/support/type_id.h"

namespace brix {

class App;

// A queued consequence of a change, run when the outermost update ends. An effect owns its
// payload: one dropped unrun releases its handle, event or closure.
struct NotifyEffect {
  EntityId entity;
};

struct EmitEffect {
  TypeId event_type;
  EntityId emitter;
  AnyArenaRef event;  // in the App's event arena
};

struct RefreshWindowsEffect {};

struct NotifyGlobalObserversEffect {
  TypeId global;
};

struct DeferEffect {
  base::UniqueFunction<void(App&)> callback;
};

struct EntityCreatedEffect {
  TypeId entity_type;
  std::optional<WindowId> window;  // the window the entity was created in
  AnyEntity entity;
};

using Effect = std::variant<NotifyEffect, EmitEffect, RefreshWindowsEffect, NotifyGlobalObserversEffect, DeferEffect,
                            EntityCreatedEffect>;

}  // namespace brix
