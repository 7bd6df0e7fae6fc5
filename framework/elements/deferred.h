#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/app/entity_id_table.h"
#include "framework/elements/element.h"
#include "framework/text_system/text_style_stack.h"
#include "framework/window/global_element_id.h"
#include "framework/window/output_index.h"

namespace brix {

// A child drawn after the whole tree, over it, in the order of its priority, without the
// content masks of its ancestors (popovers, menus).
struct Deferred {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  std::optional<AnyElement> child;
  uint64_t priority = 0;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow& window,
                          App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {}
};

inline Deferred deferred(AnyElement child, uint64_t priority = 0) { return Deferred{std::move(child), priority}; }

// One child a deferred element handed the window, with where it stood in the tree and what
// it inherited there: it is drawn under the same view, element id path, text style and rem
// size as if it had been drawn in place. A record carried from a reused view has no element:
// what it drew last time is replayed from its ranges. The frame keeps its records after the
// draw, without their elements, for the next draw to carry.
struct DeferredDraw {
  std::optional<AnyElement> element;
  Point<Pixels> offset;  // absolute
  uint64_t priority = 0;
  std::optional<Bounds<Pixels>> content_mask;
  uint64_t dispatch_node = 0;  // the deferring element's
  EntityId view;
  ElementIdStack element_id_path;
  TextStyleSnapshot text_style;
  Pixels rem_size{16};
  // The entities its prepaint and paint read, so that it is drawn again when one changes.
  EntityIdSet accessed_entities;
  // What its prepaint and its paint added to the frame's lists.
  PrepaintRange prepaint_range;
  PaintRange paint_range;
  // The retained nodes (in the frame's tree) whose prepaint was open when it was deferred:
  // what it reads and hovers counts for them.
  std::vector<size_t> open_nodes;
};

// A record of the rendered frame carried into the next one for a reused view: no element, its
// parent dispatch node where the copy of the view's dispatch nodes put it, no open nodes (the
// copied nodes carry its reads already).
DeferredDraw carried_deferred_draw(const DeferredDraw& draw, uint64_t dispatch_node);

// The frame's deferred draws. After the tree's prepaint, the draws are prepainted in levels:
// each level takes the draws recorded since the last one, by ascending priority (ties in
// recording order); a draw deferred by the tenth level is fatal. After the tree's paint, all
// of them paint by ascending priority; draws deferred while painting are dropped. The list
// keeps its recording order, which the ranges of retained content count in.
void prepaint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app);
void paint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app);
// Paints one draw in the scope it was recorded in, its content mask within the current one;
// answers the entities the paint read, which the enclosing reads take in as well.
EntityIdSet paint_deferred_draw(DeferredDraw& draw, ElementWindow& window, App& app);

}  // namespace brix
