/*
 * Drives a scrolling list through request_layout, prepaint and paint, in that order. For a list
 * sized by its items, request_layout runs a trial layout_items just to learn the content size;
 * prepaint runs the real one for the final bounds, places the resulting items and passes them on
 * in PrepaintState for paint to draw. The phases share the list's state, where prepaint leaves the
 * bounds and insets that the next frame's layouts read.
 */
#include "framework/elements/list/list.h"

#include <cmath>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/list/list_layer_calls.h"
#include "framework/elements/list/list_remeasure.h"
#include "framework/elements/list/list_reveal.h"
#include "framework/elements/list/list_wheel.h"
#include "framework/layout/layout_engine.h"

namespace brix {
namespace {

float resolve(DefiniteLength length, float reference, Pixels rem_size) {
  switch (length.kind) {
    case LengthKind::Rems:
      return length.value * rem_size.value;
    case LengthKind::Fraction:
      return length.value * reference;
    default:
      return length.value;
  }
}

// The list's style: a list sized by its items scrolls on the vertical axis unless told not to.
Style list_style(const StyleRefinement& refinement, ListSizing sizing) {
  Style style;
  if (sizing == ListSizing::FromItems) style.overflow.y = Overflow::Scroll;
  style.refine(refinement);
  return style;
}

// Measures every item not measured yet, at the content width.
void measure_all(ListStateData& list, float width, ListRenderItem& render_item, ElementWindow& window, App& app) {
  list.measure_mode = ListMeasureMode::AllDone;
  const Size<AvailableSpace> space{AvailableSpace::definite(width), AvailableSpace::min_content()};
  std::vector<ListEntry> all;
  all.reserve(list.count());
  bool unmeasured_left = false;
  list.entries.for_each_from(0, [&](uint64_t index, const ListEntry& entry) {
    // Already measured entries are copied as they are, so a repeated pass builds only the items
    // still without a final size.
    if (entry.is_measured()) {
      all.push_back(entry);
      return true;
    }
    // Only the size is kept; the element built here is dropped at once, and layout_items builds
    // the visible ones again.
    Size<Pixels> size = build_list_item(index, space, render_item, window, app).size;
    all.push_back(list.measured_entry(index, size, entry.focus_handle, app));
    unmeasured_left = unmeasured_left || !all.back().is_measured();
    return true;
  });
  list.entries = ListEntries::from_items(std::move(all));
  // An item whose entry is still only a hint keeps the mode pending, so the next prepaint comes
  // back here for it.
  if (unmeasured_left) list.measure_mode = ListMeasureMode::AllPending;
  list.remeasure_active = false;
  list.remeasure_next = 0;
}

}  // namespace

Edges<float> list_insets(const Style& style, Size<Pixels> reference, Pixels rem_size) {
  // Vertical fractions are taken of the height and horizontal ones of the width: a 0.1 padding on
  // all sides of a 200x100 reference gives 10 at the top and 20 at the left.
  float height = reference.height.value;
  float width = reference.width.value;
  return {resolve(style.padding.top, height, rem_size) + style.border_widths.top.to_pixels(rem_size).value,
          resolve(style.padding.right, width, rem_size) + style.border_widths.right.to_pixels(rem_size).value,
          resolve(style.padding.bottom, height, rem_size) + style.border_widths.bottom.to_pixels(rem_size).value,
          resolve(style.padding.left, width, rem_size) + style.border_widths.left.to_pixels(rem_size).value};
}

float list_content_width(const Bounds<Pixels>& bounds, const Edges<float>& insets) {
  return bounds.size.width.value - (insets.right + insets.left);
}

ItemLayout build_list_item(uint64_t index, Size<AvailableSpace> space, ListRenderItem& render_item,
                           ElementWindow& window, App& app) {
  // Empty until the callback below has run. measure_list_item has to run it before returning,
  // because the element is dereferenced right after the call.
  std::optional<AnyElement> element;
  Size<Pixels> size;
  window.measure_list_item(
      index,
      [&] {
        element.emplace(render_item(index, window, app));
        size = window.layout_engine_slot()->call_measure(window, *element, index, space, app);
      },
      app);
  return {std::move(*element), index, size};
}

List::List(ListState state, ListRenderItem render_item)
    : state_(std::move(state)), render_item_(std::move(render_item)), style_(std::make_unique<StyleRefinement>()) {}
// Moving takes style_ away and leaves it null, so style() must not be called on a moved-from list.
List::List(List&&) noexcept = default;
List& List::operator=(List&&) noexcept = default;
List::~List() = default;

std::pair<LayoutId, std::monostate> List::request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                         App& app) {
  Style style = list_style(*style_, sizing_);
  LayoutId node;
  window.with_text_style(style.text.is_empty() ? nullptr : &style.text, [&] {
    if (sizing_ == ListSizing::FromStyle) {
      // The size comes from the style alone, so no item is built and the list's state is not
      // touched in this phase.
      node = window.request_layout(style, {});
      return;
    }
    auto list = state_.cell().borrow_mut();
    // Before the first prepaint there are no bounds to go by: the overdraw stands in for the
    // viewport height, and the empty reference size turns fractional padding into 0.
    float available = list->last_bounds ? list->last_bounds->size.height.value : list->overdraw;
    Size<Pixels> reference = list->last_bounds ? list->last_bounds->size : Size<Pixels>{};
    Edges<float> insets = list_insets(style, reference, window.rem_size());
    // The items are built only to be measured: they are not painted.
    float max_width = layout_items(*list, std::nullopt, available, insets, render_item_, window, app).max_item_width;
    // Read after layout_items, so that it includes the heights this very pass has just written to
    // the entries.
    float total = list->total_height();
    node = window.layout_engine_slot()->request_measured_layout(window.path_hashes().top(), style,
                                                                window.rem_size().value, window.scale_factor(),
                                                                content_size_measure(max_width, total), true);
  });
  return {node, {}};
}

ListLayout List::prepaint_items(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets,
                                ListRenderItem& render_item, ElementWindow& window, App& app) {
  float width = list_content_width(bounds, insets);
  // Comes before the layout, which then works with the new sizes instead of building items in the
  // overdraw to measure them.
  if (list.measure_mode == ListMeasureMode::AllPending) measure_all(list, width, render_item, window, app);
  ListLayout layout = layout_items(list, width, bounds.size.height.value, insets, render_item, window, app);
  // With no room between the vertical insets nothing is prepainted: a height of 20 with insets of
  // 12 and 12 ends here. The settled position is still returned, and the sizes learnt stay in the
  // entries.
  if (bounds.size.height.value <= insets.top + insets.bottom) {
    layout.items.clear();
    return layout;
  }
  Point<Pixels> origin{bounds.origin.x + Pixels(insets.left), bounds.origin.y + Pixels(insets.top)};
  record_scroll_origin(window, list, layout.position, origin);
  window.push_content_mask(bounds);
  for (ItemLayout& item : layout.items) {
    // A copy goes to start_list_item and the next origin.y is worked out from it, so a change to
    // at.y also shifts the items below, while origin.x stays the same for the whole list.
    Point<Pixels> at = origin;
    window.start_list_item(list, item.index, at, app);
    item.element.prepaint_at(at, window, app);
    origin.y = at.y + item.size.height;
  }
  window.pop_content_mask();
  return layout;
}

List::PrepaintState List::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                                   ElementWindow& window, App& app) {
  // Held until prepaint returns, so render_item_ runs while the list's state is mutably borrowed.
  auto list = state_.cell().borrow_mut();
  list->reset_pending = false;
  Style style = list_style(*style_, sizing_);
  Hitbox hitbox = window.insert_hitbox(bounds, 0);
  Edges<float> insets = list_insets(style, bounds.size, window.rem_size());
  const float width = list_content_width(bounds, insets);
  // The steps from here to the layout each change the state the next one starts from: the width is
  // reconciled first, then the re-measure goes on at that width, then a deferred reveal can move
  // the position, and only then are the items laid out.
  list_remeasure::reconcile_width(*list, bounds, insets);
  window.begin_list_layer(*list, bounds, app);
  const bool remeasured = list_remeasure::continue_remeasure(*list, width, render_item_, window, app);
  reveal_deferred_item(*list, bounds, insets, width, render_item_, window, app);
  ListLayout layout = prepaint_items(*list, bounds, insets, render_item_, window, app);
  ListLayerPrepaint finish{*list, bounds, width, render_item_};
  window.finish_list_layer(finish, app);
  // Stored only after the layout: until here both fields hold the previous frame's values, and
  // layout_items reads last_insets for its check whether the end is in view.
  list->last_bounds = bounds;
  list->last_insets = insets;
  list_remeasure::rescale_hints(*list);
  // What this frame shows holds while the list stays where the layout above left it: a scroll
  // from outside makes the view around the list build again.
  app.entities().change_tracking().record_version_read(list->scroll_cell);
  // The re-measure goes on in the next frame, and what it measured shows there.
  if (list->remeasure_active || remeasured) window.request_animation_frame();
  return {std::move(layout), hitbox};
}

void List::paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, PrepaintState& state,
                 ElementWindow& window, App& app) {
  // The listener gets the position this frame's layout settled on, together with the height the
  // items were laid out for.
  listen_for_list_wheel(
      {state.hitbox.id.value, bounds.size.height.value, state.layout.position, state_, window.current_view()}, window);
  Style style = list_style(*style_, sizing_);
  auto list = state_.cell().borrow();
  style.paint(bounds, window, app, [&](ElementWindow& window, App& app) {
    ListLayerPaint paint{*list, bounds, state.layout.items};
    window.paint_list_items(paint, app);
  });
}

void ElementWindow::paint_list_items(ListLayerPaint& list, App& app) {
  // The first and last items can stick out of the bounds, and a focused item may be laid out
  // wholly outside them, so painting is clipped just as the prepaint was.
  push_content_mask(list.bounds);
  for (ItemLayout& item : list.items) item.element.paint(*this, app);
  pop_content_mask();
}

}  // namespace brix
