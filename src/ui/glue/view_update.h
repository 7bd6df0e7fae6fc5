#pragma once

// Updates of a view that a callback reaches only through a weak handle: the listeners and
// buttons of a window hold no more than that, so that a closed window's view is not kept
// alive by what it handed out. Once the view is gone the update does nothing and yields
// "entity released", which the callers drop without a word: nothing is left to act on.

#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "framework/app/context.h"
#include "framework/elements/div/listeners.h"
#include "framework/elements/element.h"

namespace kivora::ui::glue {

// Runs `f(V&, Context<V>&)` inside an update of the view while it lives.
template <class V, class F>
auto update_weak(const brix::WeakEntity<V>& view, brix::App& app, F&& f)
    -> base::Result<std::invoke_result_t<F&, V&, brix::Context<V>&>> {
  using R = std::invoke_result_t<F&, V&, brix::Context<V>&>;
  std::optional<brix::Entity<V>> alive = view.upgrade();
  if (!alive) return base::Error("entity released");
  if constexpr (std::is_void_v<R>) {
    app.update_entity(*alive, f);
    return {};
  } else {
    return app.update_entity(*alive, f);
  }
}

// A button's click that acts on its window's view: `body(V&, Window&, Context<V>&)` runs
// inside an update of the view on every click, with the values the body captured, which it
// reads and never consumes.
template <class V, class Body>
class ViewClick {
 public:
  ViewClick(brix::WeakEntity<V> view, Body body) : view_(std::move(view)), body_(std::move(body)) {}

  void operator()(const brix::ClickEvent&, brix::ElementWindow& window, brix::App& app) const {
    brix::Window& clicked = brix::drawing_window(window, "a view's button");
    // A click that reaches a closed window's button has nothing left to change.
    (void)update_weak(view_, app, [&](V& value, brix::Context<V>& context) { body_(value, clicked, context); });
  }

 private:
  brix::WeakEntity<V> view_;
  Body body_;
};

template <class V, class Body>
ViewClick<V, std::decay_t<Body>> view_click(brix::WeakEntity<V> view, Body&& body) {
  return {std::move(view), std::forward<Body>(body)};
}

}  // namespace kivora::ui::glue
