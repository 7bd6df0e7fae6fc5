#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "base/unique_function.h"
#include "framework/elements/element.h"
#include "framework/elements/list/list_state.h"
#include "framework/style/style.h"
#include "framework/window/hitbox.h"

namespace brix {

// Builds the element of one item.
using ListRenderItem = base::UniqueFunction<AnyElement(uint64_t, ElementWindow&, App&)>;

enum class ListSizing : uint8_t {
  FromItems = 0,  // as tall as its items (capped by the room it has), as wide as the widest
  FromStyle = 1,  // the size its style gives
};

// One laid-out item of a frame.
struct ItemLayout {
  AnyElement element;
  uint64_t index = 0;
  Size<Pixels> size;
};

// What one layout of a list settled on.
struct ListLayout {
  std::deque<ItemLayout> items;
  ListPosition position;
  float max_item_width = 0;
};

// An item's new entry, for a batch of re-measured items.
struct MeasuredListEntry {
  uint64_t index = 0;
  ListEntry entry;
};

// Padding plus border widths per edge; fractions are of `reference`.
Edges<float> list_insets(const Style& style, Size<Pixels> reference, Pixels rem_size);
// The width the items are laid out in: the bounds' inside the left and right insets.
float list_content_width(const Bounds<Pixels>& bounds, const Edges<float>& insets);

// Builds an item and lays it out as a root of its own in `space`, inside the window's hook
// that notes what building it read and touched.
ItemLayout build_list_item(uint64_t index, Size<AvailableSpace> space, ListRenderItem& render_item,
                           ElementWindow& window, App& app);

// A virtualised list: only the items in its viewport, and the overdraw around it, are built,
// measured and painted; the others keep the sizes they were last measured at.
class List {
 public:
  struct PrepaintState {
    ListLayout layout;
    Hitbox hitbox;
  };
  using RequestLayoutState = std::monostate;

  List(ListState state, ListRenderItem render_item);
  List(List&&) noexcept;
  List& operator=(List&&) noexcept;
  ~List();

  StyleRefinement& style() { return *style_; }
  List&& sizing(ListSizing sizing) && {
    sizing_ = sizing;
    return std::move(*this);
  }
  const ListState& state() const { return state_; }

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                                     App& app);
  PrepaintState prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&,
                         ElementWindow& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&, PrepaintState& state,
             ElementWindow& window, App& app);

  // Walks the entries from the scroll position, builds and measures the items the viewport of
  // `available_height` and the overdraw need (in `width`, or their own width without one),
  // settles the position and replaces the run of entries it measured.
  static ListLayout layout_items(ListStateData& list, std::optional<float> width, float available_height,
                                 const Edges<float>& insets, ListRenderItem& render_item, ElementWindow& window,
                                 App& app);
  // Lays the items out for the bounds and prepaints the visible ones in place, inside the bounds.
  static ListLayout prepaint_items(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets,
                                   ListRenderItem& render_item, ElementWindow& window, App& app);
  // Moves the first item's origin up by the position's offset, keeping the scrolled distance on
  // whole device pixels.
  static void record_scroll_origin(const ElementWindow& window, const ListStateData& list, ListPosition position,
                                   Point<Pixels>& origin);

 private:
  ListState state_;
  ListRenderItem render_item_;
  // On the heap: a refinement is large, and lists are moved while they are built.
  std::unique_ptr<StyleRefinement> style_;
  ListSizing sizing_ = ListSizing::FromStyle;
};

inline List list(ListState state, ListRenderItem render_item) { return List(std::move(state), std::move(render_item)); }

namespace ListMeasure {
// Replaces the entries of the batch, given in increasing index order without repeats.
void remeasure(ListStateData& list, std::span<MeasuredListEntry> batch);
}  // namespace ListMeasure

}  // namespace brix
