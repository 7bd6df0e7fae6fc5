#pragma once

#include <optional>
#include <utility>

#include "base/panic.h"
#include "framework/app/app.h"

namespace brix {

// The App seen from one entity: what the closures that update the entity are given.
template <class T>
class Context {
 public:
  Context(App& app, WeakEntity<T> entity) : app_(app), entity_(std::move(entity)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  App& app() { return app_; }
  EntityId entity_id() const { return entity_.entity_id(); }
  const WeakEntity<T>& weak_entity() const { return entity_; }
  // A strong handle of this entity; asking after its last handle went is a broken contract.
  Entity<T> entity() const {
    std::optional<Entity<T>> alive = entity_.upgrade();
    if (!alive) base::fatal("entity released");
    return std::move(*alive);
  }

  // This entity changed.
  void notify() { app_.notify(entity_id()); }
  template <class E>
  void emit(E event) {
    app_.emit<E>(entity_id(), std::move(event));
  }

  // `f(T&, Entity<U>, Context<T>&)` after each notification of `other`, while both live.
  template <class U, class F>
  Subscription observe(const Entity<U>& other, F&& f) {
    return app_.observe_internal(other, [self = entity_, f = std::forward<F>(f)](Entity<U> observed, App& app) mutable {
      std::optional<Entity<T>> alive = self.upgrade();
      if (!alive) return false;
      app.update_entity(*alive, [&](T& value, Context<T>& context) { f(value, std::move(observed), context); });
      return true;
    });
  }

  // `f(T&, Entity<U>, const E&, Context<T>&)` for each event E that `emitter` emits after
  // this call, while this entity lives.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F&& f) {
    return app_.new_subscription(
        emitter.entity_id(),
        App::EventListener{TypeId::of<E>(), [self = entity_, from = emitter.downgrade(), f = std::forward<F>(f)](
                                                const void* event, App& app) mutable {
                             std::optional<Entity<T>> alive = self.upgrade();
                             std::optional<Entity<U>> source = from.upgrade();
                             if (!alive || !source) return false;
                             app.update_entity(*alive, [&](T& value, Context<T>& context) {
                               f(value, std::move(*source), *static_cast<const E*>(event), context);
                             });
                             return true;
                           }});
  }

  // `f(T&, App&)` once with the value when this entity is released.
  template <class F>
  Subscription on_release(F&& f) {
    return app_.observe_release(entity(), std::forward<F>(f));
  }

  template <class U, class F>
  Entity<U> new_entity(F&& build) {
    return app_.new_entity<U>(std::forward<F>(build));
  }

 private:
  App& app_;
  WeakEntity<T> entity_;
};

}  // namespace brix
