#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/elements/div/interactivity.h"
#include "framework/elements/element.h"
#include "framework/elements/img/image_cache_providers.h"
#include "framework/elements/text/text_element.h"
#include "framework/support/inline_vector.h"

namespace brix {

// The children's bounds in child order: their layout bounds moved by the element offset in
// force, without the element's own scroll offset.
using ChildrenPrepaintedListener = base::UniqueFunction<void(std::span<const Bounds<Pixels>>, ElementWindow&, App&)>;
// The order, as child indices, in which a div prepaints its children.
using PrepaintOrder = base::UniqueFunction<std::vector<size_t>(ElementWindow&, App&)>;
// Paints a picture of the element's own after its children: given its bounds and computed
// style, inside its background, border and overflow mask.
using ContentPainter = base::UniqueFunction<void(Bounds<Pixels>, const Style&, ElementWindow&, App&)>;
// A div's children, and their layout nodes in child order: most divs have one or two.
using DivChildren = InlineVector<AnyElement, 2>;
using ChildLayoutIds = InlineVector<LayoutId, 2>;

// Appends to the list, made on first use.
void add_click_listener(std::unique_ptr<std::vector<ClickListener>>& list,
                        base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)> listener);

// The framework's general container: a styled box of children, laid out as a flexbox node,
// that reacts to the pointer, takes focus and scrolls.
class Div {
 public:
  using RequestLayoutState = ChildLayoutIds;
  using PrepaintState = std::optional<Hitbox>;  // when it has one

  // Built inside a frame, the interactivity lives in the element arena; outside one, on the
  // heap, owned by the element.
  Div();
  Div(Div&&) noexcept;
  Div& operator=(Div&&) noexcept;
  ~Div();

  Interactivity& interactivity() const { return *interactivity_; }
  DivChildren& children() { return children_; }

  Div&& id(ElementId id) && {
    interactivity().element_id = std::move(id);
    return std::move(*this);
  }
  Div&& child(AnyElement child) && {
    children_.push_back(std::move(child));
    return std::move(*this);
  }
  // A string child is a text in the text style in effect where the div stands.
  Div&& child(SharedString string) && { return std::move(*this).child(text(std::move(string))); }
  // The resting style, to refine in place.
  StyleRefinement& style() { return interactivity().base_style; }
  Div&& hover(StyleRefinement style) && {
    interactivity().hover_style = std::make_unique<StyleRefinement>(std::move(style));
    return std::move(*this);
  }
  Div&& active(StyleRefinement style) && {
    interactivity().active_style = std::make_unique<StyleRefinement>(std::move(style));
    return std::move(*this);
  }
  // Styles, focuses and registers the element by a handle its owner keeps.
  Div&& track_focus(const FocusHandle& handle) && {
    interactivity().tracked_focus_handle = handle;
    return std::move(*this);
  }
  Div&& focusable() && {
    interactivity().focusable = true;
    return std::move(*this);
  }
  // Where keyboard navigation puts the element's focus handle, and whether it stops there.
  Div&& tab_index(int64_t index) && {
    interactivity().tab_index = index;
    return std::move(*this);
  }
  Div&& tab_stop(bool stop) && {
    interactivity().tab_stop = stop;
    return std::move(*this);
  }
  // Orders the descendants' tab stops inside a group at this element's tab index.
  Div&& tab_group() && {
    interactivity().tab_group = true;
    return std::move(*this);
  }
  Div&& anchor_scroll(std::shared_ptr<base::BorrowCell<Bounds<Pixels>>> anchor) && {
    interactivity().scroll_anchor = std::move(anchor);
    return std::move(*this);
  }
  Div&& track_scroll(ScrollHandle handle) && {
    interactivity().tracked_scroll_handle = std::move(handle);
    return std::move(*this);
  }

  // A listener of one pointer event kind over the element (both phases).
  template <class E>
  Div&& on_mouse(PointerListener<E> listener) && {
    interactivity().pointer_listeners.add<E>(std::move(listener));
    return std::move(*this);
  }
  // Clicks pressed with the left button, or by the keyboard.
  Div&& on_click(base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)> listener) && {
    add_click_listener(interactivity().click_listeners, std::move(listener));
    return std::move(*this);
  }
  // Clicks pressed with any other button.
  Div&& on_aux_click(base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)> listener) && {
    add_click_listener(interactivity().aux_click_listeners, std::move(listener));
    return std::move(*this);
  }
  // A tooltip that shows when the pointer rests on the element, and hides when it leaves;
  // a hoverable one stays while the pointer is over the tooltip itself.
  Div&& tooltip(TooltipBuilder build) && {
    interactivity().tooltip_builder = std::make_unique<TooltipSource>(TooltipSource{std::move(build), false});
    return std::move(*this);
  }
  Div&& hoverable_tooltip(TooltipBuilder build) && {
    interactivity().tooltip_builder = std::make_unique<TooltipSource>(TooltipSource{std::move(build), true});
    return std::move(*this);
  }
  Div&& tooltip_delay(Duration delay) && {
    interactivity().tooltip_delay = delay;
    return std::move(*this);
  }
  // Drags `value` once a press on the element moves away; `build_view(value, offset into the
  // element, window, app)` gives the view drawn under the pointer.
  template <class T, class F>
  Div&& on_drag(T value, F build_view) && {
    interactivity().drag_listener = std::make_unique<DragSource>(DragSource{
        AnyBox::make<T>(std::move(value)),
        [build = std::move(build_view)](const AnyBox& value, Point<Pixels> offset, ElementWindow& window,
                                        App& app) mutable { return build(*value.get<T>(), offset, window, app); }});
    return std::move(*this);
  }
  // Hears a drag of a T released over the element; the first listener of the type takes it.
  template <class T>
  Div&& on_drop(base::UniqueFunction<void(const T&, ElementWindow&, App&)> listener) && {
    auto& list = interactivity().drop_listeners;
    if (!list) list = std::make_unique<std::vector<std::pair<TypeId, DropListener>>>();
    list->emplace_back(TypeId::of<T>(),
                       [listener = std::move(listener)](const AnyBox& value, ElementWindow& window, App& app) mutable {
                         listener(*value.get<T>(), window, app);
                       });
    return std::move(*this);
  }
  Div&& can_drop(base::UniqueFunction<bool(const AnyBox&, ElementWindow&, App&)> predicate) && {
    interactivity().can_drop =
        std::make_shared<base::UniqueFunction<bool(const AnyBox&, ElementWindow&, App&)>>(std::move(predicate));
    return std::move(*this);
  }
  // The style `build(value, window, app)` gives while a drag of a T is over the element.
  template <class T>
  Div&& drag_over(base::UniqueFunction<StyleRefinement(const T&, ElementWindow&, App&)> build) && {
    auto& list = interactivity().drag_over_styles;
    if (!list) list = std::make_unique<std::vector<std::pair<TypeId, DragOverStyle>>>();
    list->emplace_back(TypeId::of<T>(),
                       std::make_shared<base::UniqueFunction<StyleRefinement(const AnyBox&, ElementWindow&, App&)>>(
                           [build = std::move(build)](const AnyBox& value, ElementWindow& window, App& app) mutable {
                             return build(*value.get<T>(), window, app);
                           }));
    return std::move(*this);
  }
  // The style while a drag of a T is over the named group's element.
  template <class T>
  Div&& group_drag_over(SharedString group, StyleRefinement style) && {
    auto& list = interactivity().group_drag_over_styles;
    if (!list) list = std::make_unique<std::vector<std::pair<TypeId, GroupStyle>>>();
    list->emplace_back(TypeId::of<T>(),
                       GroupStyle{std::move(group), std::make_unique<StyleRefinement>(std::move(style))});
    return std::move(*this);
  }
  // What the element is to assistive tools; with an id, it gets a node of its own.
  Div&& role(host::a11y::Role role) && {
    interactivity().role = role;
    return std::move(*this);
  }
  Div&& a11y_label(SharedString label) && {
    a11y_props().label = std::move(label);
    return std::move(*this);
  }
  Div&& a11y(A11yProps props) && {
    interactivity().a11y_props = std::make_unique<A11yProps>(std::move(props));
    return std::move(*this);
  }
  // Runs when an assistive tool asks the element's node for the action.
  Div&& on_a11y_action(A11yAction action, A11yActionHandler handler) && {
    auto& list = interactivity().a11y_action_handlers;
    if (!list) list = std::make_unique<std::vector<std::pair<A11yAction, A11yActionHandler>>>();
    list->emplace_back(action, std::move(handler));
    return std::move(*this);
  }
  Div&& a11y_node_hook(base::UniqueFunction<void(A11ySubtreeBuilder&)> hook) && {
    interactivity().a11y_node_hook = std::move(hook);
    return std::move(*this);
  }
  Div&& a11y_active_descendant() && {
    interactivity().a11y_active_descendant = true;
    return std::move(*this);
  }
  Div&& on_hover(HoverListener listener) && {
    interactivity().hover_listener = std::move(listener);
    return std::move(*this);
  }
  // Hears the children's bounds, in child order, once they are prepainted.
  Div&& on_children_prepainted(ChildrenPrepaintedListener listener) && {
    prepaint_listener_ = std::move(listener);
    return std::move(*this);
  }
  // Where the images of the subtree load through, unless they name a provider of their own.
  Div&& image_cache_provider(ImageCacheProviderSource source) && {
    cache_provider_ = std::move(source);
    return std::move(*this);
  }
  Div&& paint_content(ContentPainter painter) && {
    content_painter_ = std::move(painter);
    return std::move(*this);
  }
  // Prepaints the children in the order of the indices it answers (paint keeps child order).
  Div&& prepaint_order(PrepaintOrder order) && {
    prepaint_order_ = std::move(order);
    return std::move(*this);
  }

  std::optional<ElementId> id() const { return interactivity().element_id; }
  std::pair<LayoutId, ChildLayoutIds> request_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                                     App& app);
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                 ChildLayoutIds& child_layout_ids, ElementWindow& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds&,
             std::optional<Hitbox>& hitbox, ElementWindow& window, App& app);

 private:
  void prepaint_scrolled_children(const ScrollLayerRequest& request, ElementWindow& window, App& app);
  A11yProps& a11y_props() {
    if (!interactivity().a11y_props) interactivity().a11y_props = std::make_unique<A11yProps>();
    return *interactivity().a11y_props;
  }

  // Declared first: the constructor fills it while placing the interactivity.
  std::unique_ptr<Interactivity> owned_;  // outside a frame
  ArenaRef<Interactivity> interactivity_;
  ChildrenPrepaintedListener prepaint_listener_;
  PrepaintOrder prepaint_order_;
  ContentPainter content_painter_;
  ImageCacheProviderSource cache_provider_;
  DivChildren children_;
};

// An empty Div.
inline Div div() { return Div(); }

}  // namespace brix
