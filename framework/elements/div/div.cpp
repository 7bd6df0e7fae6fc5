/*
 * Lays out, prepaints and paints a box with styles, interaction and children. Layout returns the
 * children's layout ids, from which prepaint measures the content. Prepaint also registers focus,
 * opens the accessibility node, inserts the hitbox and prepaints the children at the clamped
 * scroll offset. Paint takes that hitbox for hover, cursor and listeners, then paints the
 * children. Both later phases load the element's state by its id and hand it back when done, and
 * text style, opacity and masks apply in nested scopes that end with the work inside them.
 */
#include "framework/elements/div/div.h"

#include <cmath>
#include <limits>

#include "framework/elements/div/a11y_node.h"
#include "framework/elements/div/group_hitbox_map.h"
#include "framework/elements/div/offset_cell_registry.h"
#include "framework/elements/div/wheel_scroll.h"
#include "framework/focus/tab_stop.h"
#include "framework/scene/snapped_quad.h"

namespace brix {
namespace {

// Within an arena scope the arena holds the object and `owned` stays null. Otherwise `owned` holds
// it on the heap, and the reference stays good when the pointer moves, since the object itself
// doesn't.
ArenaRef<Interactivity> place_interactivity(std::unique_ptr<Interactivity>& owned) {
  if (ElementArenaScope::current()) return emplace_in_element_arena<Interactivity>();
  owned = std::make_unique<Interactivity>();
  return ArenaRef<Interactivity>::unchecked(owned.get());
}

const TextStyleRefinement* text_refinement(const Style& style) { return style.text.is_empty() ? nullptr : &style.text; }

// Runs `f` with the element opacity multiplied by the style's, when it sets one.
template <class F>
void with_style_opacity(const Style& style, ElementWindow& window, F&& f) {
  if (!style.opacity) return f();
  // Saved and put back, since dividing the factor out again would fail for an opacity of 0. Nested
  // factors multiply: 0.5 inside 0.5 draws at 0.25.
  float before = window.quad_paint_context().opacity;
  window.set_element_opacity(before * *style.opacity);
  f();
  window.set_element_opacity(before);
}

// Runs `f` inside the overflow mask of the style, when it has one.
template <class F>
void with_overflow_mask(const Style& style, const Bounds<Pixels>& bounds, ElementWindow& window, F&& f) {
  std::optional<Bounds<Pixels>> mask = overflow_mask(style, bounds, window.rem_size());
  if (mask) window.push_content_mask(*mask);
  f();
  if (mask) window.pop_content_mask();
}

WheelScrollTarget wheel_scroll_target(const Interactivity& it, const std::optional<GlobalElementId>& id,
                                      const Hitbox& hitbox, const Style& style, ElementWindow& window) {
  // Without a handle, the offset lives in the element's state, which only an element with an id has.
  ScrollSource source =
      it.tracked_scroll_handle ? ScrollSource(it.tracked_scroll_handle->identity()) : ScrollSource(*id);
  // Uses the content size that prepaint measured, so the target can be built only after it.
  return {hitbox.id.value,
          it.scroll_offset,
          it.scroll_axis_lock,
          scroll_max_offset({style, hitbox.bounds, it.content_size, window.scale_factor(), window.rem_size()}),
          style.overflow,
          style.restrict_scroll_to_axis,
          style.allow_concurrent_scroll,
          window.line_height(),
          {id, window.current_view(), std::move(source)}};
}

// What the handle answers about the element follows the layer being recorded around it,
// which may later replay the element without prepainting it.
void follow_enclosing_layer(const ScrollHandle& handle, ElementWindow& window) {
  if (std::shared_ptr<Point<Pixels>> cell = window.open_layer_offset_cell()) {
    offset_cell_registry::enter(handle.identity(), std::move(cell));
  } else {
    // Outside a layer, an entry left from an earlier one is dropped, so the handle no longer
    // follows it.
    offset_cell_registry::remove(handle.identity().get());
  }
}

// What a layer over the element watches for scrolls made from outside: its handle's marker.
VersionCellRef scroll_version(const Interactivity& it) {
  if (!it.tracked_scroll_handle) return nullptr;
  return it.tracked_scroll_handle->state().borrow()->version;
}

}  // namespace

// The list is made with the first listener, so a null list means there are none. The shared
// pointer lets others hold on to a listener, which itself can only be moved.
void add_click_listener(std::unique_ptr<std::vector<ClickListener>>& list,
                        base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)> listener) {
  if (!list) list = std::make_unique<std::vector<ClickListener>>();
  list->push_back(
      std::make_shared<base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)>>(std::move(listener)));
}

// place_interactivity writes owned_ while interactivity_ is being initialised, so owned_ has to be
// declared first; otherwise its own initialisation would come later and wipe the pointer.
Div::Div() : interactivity_(place_interactivity(owned_)) {}
Div::Div(Div&&) noexcept = default;
Div& Div::operator=(Div&& other) noexcept {
  // `d = std::move(d).child(x)` hands the div back to itself through its builders: it keeps
  // what it holds.
  if (this == &other) return *this;
  // Members are moved one by one here, unlike in the defaulted constructor, so a new member has to
  // be added by hand. Replacing owned_ frees the old heap object, which leaves interactivity_
  // dangling until the next line.
  owned_ = std::move(other.owned_);
  interactivity_ = std::move(other.interactivity_);
  prepaint_listener_ = std::move(other.prepaint_listener_);
  prepaint_order_ = std::move(other.prepaint_order_);
  content_painter_ = std::move(other.content_painter_);
  cache_provider_ = std::move(other.cache_provider_);
  children_ = std::move(other.children_);
  return *this;
}
Div::~Div() = default;

std::pair<LayoutId, ChildLayoutIds> Div::request_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                                        App& app) {
  ImageCacheProviders::Scope providers(&cache_provider_, window, app);
  const Style& style = interactivity().prepare_for_layout(id, window, app);
  ChildLayoutIds child_ids;
  LayoutId layout_id;
  // The children are laid out inside the div's text style and before the div itself, whose own
  // layout request needs their ids.
  window.with_text_style(text_refinement(style), [&] {
    child_ids.reserve(children_.size());
    for (AnyElement& child : children_) child_ids.push_back(child.request_layout(window, app));
    layout_id = window.request_layout(style, child_ids);
  });
  return {layout_id, std::move(child_ids)};
}

std::optional<Hitbox> Div::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                    ChildLayoutIds& child_layout_ids, ElementWindow& window, App& app) {
  ImageCacheProviders::Scope providers(&cache_provider_, window, app);
  Interactivity& it = interactivity();
  // Opened before the focus registers, so that the focus can claim it; closed once the
  // element and its children are prepainted.
  A11yNodeScope a11y_node(it, id, bounds, window);
  std::vector<Bounds<Pixels>> child_bounds;
  // Stays at this value when the div has no children to measure.
  Point<Pixels> content_origin{Pixels(kUnknownContentOrigin), Pixels(kUnknownContentOrigin)};
  if (it.scroll_anchor) {
    // The anchor keeps the place without the current element offset: a y of 120 under an offset of
    // -30 is stored as 150.
    Point<Pixels> offset = window.element_offset();
    *it.scroll_anchor->borrow_mut() = {{bounds.origin.x - offset.x, bounds.origin.y - offset.y}, bounds.size};
  }
  if (it.tracked_scroll_handle) follow_enclosing_layer(*it.tracked_scroll_handle, window);
  if (child_layout_ids.empty()) {
    // With no children, the content counts as large as the box.
    it.content_size = bounds.size;
  } else {
    Point<Pixels> offset = snap_offset_to_device(window.element_offset(), window.scale_factor());
    float min_x = std::numeric_limits<float>::max(), min_y = min_x, max_x = 0, max_y = 0;
    // The single bounds are kept only when the scroll handle or the prepaint listener will read
    // them; the content size needs just the extremes.
    const bool keeps_bounds = it.tracked_scroll_handle || prepaint_listener_;
    if (keeps_bounds) child_bounds.reserve(child_layout_ids.size());
    for (LayoutId child : child_layout_ids) {
      Bounds<Pixels> b = detail::layout_bounds_in_window(child, window);
      b.origin = {b.origin.x + offset.x, b.origin.y + offset.y};
      min_x = std::fmin(min_x, b.origin.x.value);
      min_y = std::fmin(min_y, b.origin.y.value);
      max_x = std::fmax(max_x, (b.origin.x + b.size.width).value);
      max_y = std::fmax(max_y, (b.origin.y + b.size.height).value);
      if (keeps_bounds) child_bounds.push_back(b);
    }
    // The size of the box around the children: two that span x from 10 to 30 and from 50 to 90
    // give a width of 80 and an origin of 10.
    it.content_size = {Pixels(max_x - min_x), Pixels(max_y - min_y)};
    content_origin = {Pixels(min_x), Pixels(min_y)};
    if (it.tracked_scroll_handle) {
      std::vector<Bounds<Pixels>>& recorded = it.tracked_scroll_handle->state().borrow_mut()->child_bounds;
      // Copied when the listener still needs the bounds further down, moved otherwise.
      recorded = prepaint_listener_ ? child_bounds : std::move(child_bounds);
    }
  }
  std::optional<A11yNodeId> node_id = id ? std::optional(a11y_node_id(*id)) : std::nullopt;
  if (it.tracked_focus_handle) a11y_register_element(window, it.tracked_focus_handle->id(), node_id);
  if (it.a11y_active_descendant && node_id && window.a11y_tree()) window.a11y_tree()->set_active_descendant(*node_id);

  return with_element_state<InteractiveElementState>(window, id, [&](std::optional<InteractiveElementState> state) {
    // An element with an id gets its state the first time it is seen. Without an id `s` stays
    // null, and what depends on the state is skipped.
    if (id && !state) state.emplace();
    InteractiveElementCells* s = state ? state->cells.get() : nullptr;
    // No hitbox is passed because none has been inserted yet; paint computes the style again with
    // it.
    const Style& style = it.compute_style(std::nullopt, s, window, app);
    if (s) {
      if (s->clicked_state) it.active = s->clicked_state->borrow()->element;
      // The hover cell is made only for elements with a hover style of their own or of their
      // group.
      if ((it.hover_style || it.group_hover_style) && !s->hover_state) {
        s->hover_state = std::make_shared<base::BorrowCell<ElementHoverState>>();
      }
      it.prepaint_tooltip(*s, window);
    }
    std::optional<Hitbox> hitbox;
    window.with_text_style(text_refinement(style), [&] {
      with_overflow_mask(style, bounds, window, [&] {
        if (it.should_insert_hitbox(style)) hitbox = window.insert_hitbox(bounds, it.hitbox_behavior);
        // Needs the content size measured above, and runs before the display check, so the offset
        // is clamped for an undisplayed div too.
        Point<Pixels> scroll = it.clamp_scroll_offset(bounds, style, window);
        // Leaves this lambda only: the mask and text style are still undone, and the hitbox and
        // state still returned.
        if (style.display == Display::None) return;
        with_style_opacity(style, window, [&] {
          ScrollLayerRequest request{id,
                                     bounds,
                                     content_origin,
                                     it.content_size,
                                     scroll,
                                     style.overflow.x == Overflow::Scroll,
                                     style.overflow.y == Overflow::Scroll};
          prepaint_scrolled_children(request, window, app);
        });
        if (prepaint_listener_) {
          window.touch_open_layer();
          // Runs after the children's prepaint. The bounds it gets don't include this div's own
          // scroll offset.
          prepaint_listener_(child_bounds, window, app);
        }
      });
    });
    return std::pair(hitbox, std::move(state));
  });
}

// A scrolling div's children may be a retained layer: recorded while they prepaint, or
// replayed in their place.
void Div::prepaint_scrolled_children(const ScrollLayerRequest& request, ElementWindow& window, App& app) {
  bool offset_zero = request.scroll_offset.x.value == 0 && request.scroll_offset.y.value == 0;
  ScrollLayerOutcome layer{request.scroll_offset, ScrollLayerKind::Plain, false};
  // A div that doesn't scroll and has no offset never asks for a layer, and its children prepaint
  // plainly.
  if (request.scrolls_x || request.scrolls_y || !offset_zero) layer = window.prepaint_scroll_layer(request, app);
  // The replay stands in for the children's prepaint, so running it as well would add their output
  // twice.
  if (layer.kind == ScrollLayerKind::Replayed) return;
  if (!prepaint_order_) {
    // Uses the offset the layer answered, which need not be the one requested.
    prepaint_children(layer.offset, children_, window, app);
  } else {
    std::vector<size_t> order = prepaint_order_(window, app);
    prepaint_children_in_order(layer.offset, children_, order, window, app);
  }
  // A recording has to be closed after the last child, so no return may be added between the
  // request and this line.
  if (layer.kind == ScrollLayerKind::Recording) window.finish_scroll_layer(app);
}

void Div::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds&,
                std::optional<Hitbox>& hitbox, ElementWindow& window, App& app) {
  ImageCacheProviders::Scope providers(&cache_provider_, window, app);
  Interactivity& it = interactivity();
  std::optional<uint64_t> hitbox_id = hitbox ? std::optional(hitbox->id.value) : std::nullopt;
  // Unset, rather than false, when there is no hitbox to ask about.
  it.hovered = hitbox ? std::optional(window.is_hitbox_hovered(*hitbox_id)) : std::nullopt;
  with_element_state<InteractiveElementState>(window, id, [&](std::optional<InteractiveElementState> state) {
    if (id && !state) state.emplace();
    InteractiveElementCells* s = state ? state->cells.get() : nullptr;
    const Style& style = it.compute_style(hitbox_id, s, window, app);
    it.watch_group_hover(window, app);
    // A hidden div paints nothing and sets up no listeners, its children included, but its state
    // is still handed back for the next frame.
    if (style.visibility == Visibility::Hidden) return std::pair(0, std::move(state));
    with_style_opacity(style, window, [&] {
      style.paint(bounds, window, app, [&](ElementWindow& window, App& app) {
        with_overflow_mask(style, bounds, window, [&] {
          // A tab group without an index opens no group, and end_group below goes by the same
          // value so that the two stay paired.
          std::optional<int64_t> tab_group = it.tab_group ? it.tab_index : std::nullopt;
          if (tab_group) window.tab_stops().begin_group(*tab_group);
          // Comes after begin_group, so the div's own tab stop belongs to its group.
          if (it.tracked_focus_handle) window.tab_stops().insert(*it.tracked_focus_handle);
          bool grouped = it.group && hitbox;
          // Pushed before the listeners and children, so that they find this hitbox under the
          // group's name, and popped after them on the same condition.
          if (grouped) GroupHitboxMap::push(*it.group, *hitbox_id, app);
          if (hitbox) {
            it.request_cursor(style, *hitbox_id, window, app);
            if (it.window_control) {
              window.register_window_control(static_cast<WindowControlArea>(*it.window_control), *hitbox_id);
            }
            it.paint_listeners(*hitbox, s, window, app);
            if (it.scroll_offset && (style.overflow.x == Overflow::Scroll || style.overflow.y == Overflow::Scroll)) {
              if (id) window.note_scrollable_element(*id, scroll_version(it));
              listen_for_wheel_scroll(wheel_scroll_target(it, id, *hitbox, style, window), window);
            }
          }
          // Outside the hitbox check: an element without a hitbox can still answer actions from
          // assistive tools.
          it.register_a11y_action_handlers(id, window);
          if (style.display != Display::None) {
            if (style.overflow.x == Overflow::Scroll || style.overflow.y == Overflow::Scroll) {
              // Scrolling children paint through the window, which knows whether their prepaint
              // was recorded or replayed.
              window.paint_layer(id, children_, app);
            } else {
              for (AnyElement& child : children_) child.paint(window, app);
            }
            // Paints over the children, still inside the overflow mask and the opacity.
            if (content_painter_) content_painter_(bounds, style, window, app);
          }
          if (grouped) GroupHitboxMap::pop(*it.group, app);
          if (tab_group) window.tab_stops().end_group();
        });
      });
    });
    // The 0 only fills the result half of the pair, since paint has nothing to return.
    return std::pair(0, std::move(state));
  });
}

}  // namespace brix
