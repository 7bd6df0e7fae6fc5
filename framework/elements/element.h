#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/elements/element_window.h"
#include "framework/elements/path_hash.h"
#include "framework/geometry/geometry.h"
#include "framework/layout/layout_engine.h"
#include "framework/support/arena.h"

namespace brix {

class App;
class Window;

// An element type E provides:
//   using RequestLayoutState = ...; using PrepaintState = ...;
//   std::optional<ElementId> id() const;
//   std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>&,
//                                                          ElementWindow&, App&);
//   PrepaintState prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState&,
//                          ElementWindow&, App&);
//   void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState&, PrepaintState&,
//              ElementWindow&, App&);
template <class E>
concept Element = requires(E e, const E ce, const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                           typename E::RequestLayoutState& layout_state, typename E::PrepaintState& prepaint_state,
                           ElementWindow& window, App& app) {
  { ce.id() } -> std::same_as<std::optional<ElementId>>;
  { e.request_layout(id, window, app) } -> std::same_as<std::pair<LayoutId, typename E::RequestLayoutState>>;
  { e.prepaint(id, bounds, layout_state, window, app) } -> std::same_as<typename E::PrepaintState>;
  e.paint(id, bounds, layout_state, prepaint_state, window, app);
};

// The room a layout is computed in: width, then height.
using LayoutSpace = Size<AvailableSpace>;

namespace detail {
[[noreturn]] void fail_request_layout_twice();
[[noreturn]] void fail_prepaint_before_request_layout();
[[noreturn]] void fail_paint_before_prepaint();
[[noreturn]] void fail_measure_after_paint();
// Whether a layout computed in `before` must be computed again in `now`: a different kind
// on an axis, or definite values that differ (a NaN never equals).
bool layout_space_changed(const LayoutSpace& before, const LayoutSpace& now);
// Lays out the node as a root in `space` with the engine taken out of the window's slot,
// so that a measure from inside the computation stops instead of re-entering the engine.
void compute_layout_in_window(LayoutId node, const LayoutSpace& space, ElementWindow& window, App& app);
Bounds<Pixels> layout_bounds_in_window(LayoutId node, ElementWindow& window);
// Runs `f` with the element's id pushed on the element-id path, when it has one.
template <class F>
decltype(auto) with_optional_element_id(const std::optional<ElementId>& id, ElementWindow& window, F&& f) {
  if (!id) return f();
  window.push_element_id(*id);
  struct Pop {
    ElementWindow& window;
    ~Pop() { window.pop_element_id(); }
  } pop{window};
  return f();
}
}  // namespace detail

// Where an element stands in its frame. A running phase leaves Start behind, so an element
// that re-enters its own phase fails as a second request.
namespace draw_phase {
struct Start {};
template <class R>
struct LayoutRequested {
  LayoutId layout_id;
  uint64_t path_hash = 0;
  std::optional<GlobalElementId> global_id;
  R request_layout_state;
};
template <class R>
struct LayoutComputed {
  LayoutId layout_id;
  uint64_t path_hash = 0;
  std::optional<GlobalElementId> global_id;
  LayoutSpace available_space;
  R request_layout_state;
};
template <class R, class P>
struct Prepainted {
  uint64_t dispatch_node = 0;
  std::optional<GlobalElementId> global_id;
  Bounds<Pixels> bounds;
  R request_layout_state;
  P prepaint_state;
};
struct Painted {};
}  // namespace draw_phase

// One element and its phase, which the phase operations keep in order.
template <Element E>
struct Drawable {
  using R = typename E::RequestLayoutState;
  using P = typename E::PrepaintState;
  // Named inside the record: the window's draw phase is another thing.
  using DrawPhase = std::variant<draw_phase::Start, draw_phase::LayoutRequested<R>, draw_phase::LayoutComputed<R>,
                                 draw_phase::Prepainted<R, P>, draw_phase::Painted>;

  E element;
  DrawPhase phase;

  // Moved straight from the caller's element into the arena record: elements are built by
  // the thousand each frame.
  explicit Drawable(E&& e) : element(std::move(e)) {}
  explicit Drawable(const E& e) : element(e) {}

  LayoutId request_layout(ElementWindow& window, App& app) {
    if (!std::holds_alternative<draw_phase::Start>(std::exchange(phase, draw_phase::Start{}))) {
      detail::fail_request_layout_twice();
    }
    std::optional<ElementId> id = element.id();
    uint64_t path_hash = window.path_hashes().push(id);
    std::optional<GlobalElementId> global_id;
    auto [layout_id, state] = detail::with_optional_element_id(id, window, [&] {
      if (id) global_id = window.intern_global_element_id();
      return element.request_layout(global_id, window, app);
    });
    window.path_hashes().pop();
    phase = draw_phase::LayoutRequested<R>{layout_id, path_hash, std::move(global_id), std::move(state)};
    return layout_id;
  }

  Size<Pixels> measure(const LayoutSpace& space, ElementWindow& window, App& app) {
    if (std::holds_alternative<draw_phase::Start>(phase)) request_layout(window, app);
    DrawPhase taken = std::exchange(phase, draw_phase::Start{});
    LayoutId layout_id;
    if (auto* requested = std::get_if<draw_phase::LayoutRequested<R>>(&taken)) {
      layout_id = requested->layout_id;
      detail::compute_layout_in_window(layout_id, space, window, app);
      phase = draw_phase::LayoutComputed<R>{layout_id, requested->path_hash, std::move(requested->global_id), space,
                                            std::move(requested->request_layout_state)};
    } else if (auto* computed = std::get_if<draw_phase::LayoutComputed<R>>(&taken)) {
      layout_id = computed->layout_id;
      if (detail::layout_space_changed(computed->available_space, space)) {
        detail::compute_layout_in_window(layout_id, space, window, app);
      }
      computed->available_space = space;
      phase = std::move(*computed);
    } else {
      detail::fail_measure_after_paint();
    }
    return detail::layout_bounds_in_window(layout_id, window).size;
  }

  // The phases below move what they need out of the record in place and leave Start
  // behind while they run; the record is moved field by field, never whole.
  void prepaint(ElementWindow& window, App& app) {
    LayoutId layout_id;
    uint64_t path_hash;
    std::optional<GlobalElementId> global_id;
    std::optional<R> state;
    if (auto* requested = std::get_if<draw_phase::LayoutRequested<R>>(&phase)) {
      layout_id = requested->layout_id;
      path_hash = requested->path_hash;
      global_id = std::move(requested->global_id);
      state.emplace(std::move(requested->request_layout_state));
    } else if (auto* computed = std::get_if<draw_phase::LayoutComputed<R>>(&phase)) {
      layout_id = computed->layout_id;
      path_hash = computed->path_hash;
      global_id = std::move(computed->global_id);
      state.emplace(std::move(computed->request_layout_state));
    } else {
      detail::fail_prepaint_before_request_layout();
    }
    phase.template emplace<draw_phase::Start>();
    std::optional<ElementId> id = element.id();
    detail::with_optional_element_id(id, window, [&] {
      Bounds<Pixels> bounds = detail::layout_bounds_in_window(layout_id, window);
      Point<Pixels> offset = snap_offset_to_device(window.element_offset(), window.scale_factor());
      bounds.origin = {bounds.origin.x + offset.x, bounds.origin.y + offset.y};
      uint64_t node = window.push_dispatch_node();
      PathHashStack::Seed saved = window.path_hashes().replace_seed({path_hash, 0});
      P prepaint_state = element.prepaint(global_id, bounds, *state, window, app);
      window.path_hashes().replace_seed(saved);
      window.pop_dispatch_node();
      phase.template emplace<draw_phase::Prepainted<R, P>>(node, std::move(global_id), bounds, std::move(*state),
                                                           std::move(prepaint_state));
    });
  }

  // Answers both states, moved out of the record.
  std::pair<R, P> paint(ElementWindow& window, App& app) {
    auto* prepainted = std::get_if<draw_phase::Prepainted<R, P>>(&phase);
    if (!prepainted) detail::fail_paint_before_prepaint();
    draw_phase::Prepainted<R, P> taken = std::move(*prepainted);
    phase.template emplace<draw_phase::Start>();
    detail::with_optional_element_id(element.id(), window, [&] {
      window.reenter_dispatch_node(taken.dispatch_node);
      element.paint(taken.global_id, taken.bounds, taken.request_layout_state, taken.prepaint_state, window, app);
    });
    phase.template emplace<draw_phase::Painted>();
    return {std::move(taken.request_layout_state), std::move(taken.prepaint_state)};
  }
};

// The operations of one element type over its erased Drawable.
struct ElementObject {
  const void* type_tag;
  void* (*inner_element)(void* drawable);
  std::optional<ElementId> (*element_id)(void* drawable);
  LayoutId (*request_layout)(void* drawable, ElementWindow& window, App& app);
  void (*prepaint)(void* drawable, ElementWindow& window, App& app);
  void (*paint)(void* drawable, ElementWindow& window, App& app);
  Size<Pixels> (*measure)(void* drawable, const LayoutSpace& space, ElementWindow& window, App& app);
};

namespace detail {
template <class E>
inline constexpr char element_type_tag = 0;

template <Element E>
inline constexpr ElementObject element_object{
    &element_type_tag<E>,
    [](void* d) -> void* { return &static_cast<Drawable<E>*>(d)->element; },
    [](void* d) { return static_cast<Drawable<E>*>(d)->element.id(); },
    [](void* d, ElementWindow& w, App& a) { return static_cast<Drawable<E>*>(d)->request_layout(w, a); },
    [](void* d, ElementWindow& w, App& a) { static_cast<Drawable<E>*>(d)->prepaint(w, a); },
    [](void* d, ElementWindow& w, App& a) { static_cast<Drawable<E>*>(d)->paint(w, a); },
    [](void* d, const LayoutSpace& s, ElementWindow& w, App& a) {
      return static_cast<Drawable<E>*>(d)->measure(s, w, a);
    },
};
}  // namespace detail

// An element of any type, in the element arena: what parents hold for their children and
// what views return. Every operation first checks that the arena was not cleared since.
class AnyElement {
 public:
  template <class T, class E = std::remove_cvref_t<T>>
  requires Element<E>
  explicit AnyElement(T&& element)
      : drawable_(emplace_in_element_arena<Drawable<E>>(std::forward<T>(element)).template cast<void>()),
        object_(&detail::element_object<E>) {}

  std::optional<ElementId> id() const { return object_->element_id(drawable_.get()); }
  // The concrete element, when it is an E.
  template <Element E>
  E* inner_element() const {
    void* drawable = drawable_.get();
    if (object_->type_tag != &detail::element_type_tag<E>) return nullptr;
    return static_cast<E*>(object_->inner_element(drawable));
  }

  LayoutId request_layout(ElementWindow& window, App& app) {
    return object_->request_layout(drawable_.get(), window, app);
  }
  // Prepaints and answers the focused element's handle when it was first found inside this
  // element.
  std::optional<FocusHandle> prepaint(ElementWindow& window, App& app);
  std::optional<FocusHandle> prepaint_at(Point<Pixels> origin, ElementWindow& window, App& app);
  std::optional<FocusHandle> prepaint_as_root(Point<Pixels> origin, const LayoutSpace& space, ElementWindow& window,
                                              App& app);
  void paint(ElementWindow& window, App& app) { object_->paint(drawable_.get(), window, app); }
  Size<Pixels> measure(const LayoutSpace& space, ElementWindow& window, App& app) {
    return object_->measure(drawable_.get(), space, window, app);
  }

 private:
  AnyArenaRef drawable_;
  const ElementObject* object_;
};

// Prepaints the children with `offset` added to the window's element offset; a zero
// offset pushes nothing.
void prepaint_children(Point<Pixels> offset, std::span<AnyElement> children, ElementWindow& window, App& app);
// The same in the order of the child indices given; an index past the end is skipped.
void prepaint_children_in_order(Point<Pixels> offset, std::span<AnyElement> children, std::span<const size_t> order,
                                ElementWindow& window, App& app);

// The window drawing an element that needs more of it than the element phases give (its
// text system, its frames, its atlas); any other drawer ends the program with "<what> is
// drawn only in a window".
Window& drawing_window(ElementWindow& window, std::string_view what);

// What a view renders when it has nothing to show: a default box without children.
struct EmptyElement {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow&,
                          App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {}
};

}  // namespace brix
