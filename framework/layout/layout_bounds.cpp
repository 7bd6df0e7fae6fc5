/*
 * Computes where a laid-out node sits in absolute coordinates and changes sizes of single boxes
 * without losing their place. A node's position is the sum of its own offset and its parent's
 * origin, so a lookup climbs to the nearest ancestor with a valid record and fills in records on
 * the way back. Relayout in place and root pinning both swap a node's style for one with fixed
 * sizes and mark it dirty; the first restores the style itself, the second saves the original for
 * later calls. Records below a relaid node must be dropped, because they still describe the old
 * layout.
 */
#include <fmt/format.h>

#include "base/panic.h"
#include "framework/geometry/floats.h"
#include "framework/layout/layout_engine.h"
#include "framework/layout/slot_records.h"

// Absolute bounds of laid-out nodes, and the operations that change a laid-out box in place.
namespace brix {

Bounds<Pixels> LayoutEngine::layout_bounds(LayoutId node, float scale_factor) {
  if (const PlaceRecord* placed = valid_record(places_, node, place_stamp_)) return placed->bounds;
  const flexbox::Layout* layout = tree_.layout_ref(node);
  if (!layout) fail_invalid(node);
  Point<float> origin{layout->location.x, layout->location.y};
  if (std::optional<LayoutId> parent = tree_.parent(node)) {
    // Siblings are mostly asked for one after another: their parent's origin is known by then.
    const PlaceRecord* parent_place = valid_record(places_, *parent, place_stamp_);
    // The recursion ends at a node with a valid record or at the root, which has no parent.
    if (!parent_place) {
      layout_bounds(*parent, scale_factor);
      // The call above has just written the parent's record, so it is looked up again.
      parent_place = valid_record(places_, *parent, place_stamp_);
    }
    if (!parent_place) base::fatal("parent absolute outer origin should be cached");
    origin.x += parent_place->origin.x;
    origin.y += parent_place->origin.y;
  }

  // Both edges are snapped, not the size, so that neighbouring boxes stay edge to edge.
  float x0 = round_half_toward_zero(origin.x);
  float y0 = round_half_toward_zero(origin.y);
  // With an origin of 10.4 and a width of 10.4, the edges snap to 10 and 21, giving a width of 11.
  // Rounding the width alone would give 10 and leave a gap before a neighbour starting at 20.8,
  // which snaps to 21.
  float x1 = round_half_toward_zero(origin.x + layout->size.width);
  float y1 = round_half_toward_zero(origin.y + layout->size.height);
  Bounds<Pixels> bounds{{Pixels(x0 / scale_factor), Pixels(y0 / scale_factor)},
                        {Pixels((x1 - x0) / scale_factor), Pixels((y1 - y0) / scale_factor)}};
  // The origin is stored unrounded and unscaled, so children add exact offsets and rounding errors
  // do not build up with depth.
  record_slot(places_, node) = PlaceRecord{node, place_stamp_, origin, bounds};
  return bounds;
}

void LayoutEngine::invalidate_subtree_records(LayoutId root) {
  // The stack is a member reused between calls, so it is cleared first.
  work_stack_.clear();
  work_stack_.push_back(root);
  while (!work_stack_.empty()) {
    LayoutId node = work_stack_.back();
    work_stack_.pop_back();
    // The root's own record is dropped too. Nodes past the end of the table have no record to
    // drop.
    if (node.index < places_.size()) places_[node.index].stamp = 0;
    for (LayoutId child : tree_.children(node)) work_stack_.push_back(child);
  }
}

void LayoutEngine::relayout_in_place(LayoutId node, Size<AvailableSpace> available, float scale_factor, Window* window,
                                     App* app) {
  Bounds<Pixels> bounds = layout_bounds(node, scale_factor);
  const PlaceRecord* place = valid_record(places_, node, place_stamp_);
  if (!place) base::fatal("layout_bounds caches the absolute origin");
  // Copied by value, because the records are changed before it is used again.
  Point<float> origin = place->origin;

  flexbox::Style original = node_style(node);
  flexbox::Layout layout = node_layout(node);
  flexbox::Style pinned = original;
  flexbox::Size<flexbox::Dimension> size{flexbox::Dimension::length(layout.size.width),
                                         flexbox::Dimension::length(layout.size.height)};
  // Minimum and maximum are fixed as well, so the original limits cannot move the size away from
  // the current one.
  pinned.size = pinned.min_size = pinned.max_size = size;
  replace_style(node, std::move(pinned));
  mark_dirty(node);
  compute_layout(node, available, scale_factor, window, app);
  replace_style(node, std::move(original));
  // The style has changed back, so the node is marked dirty a second time.
  mark_dirty(node);

  // The node keeps its place; only what lies inside it is placed anew.
  invalidate_subtree_records(node);
  // Puts back the node's own record, which the line above dropped with the rest.
  record_slot(places_, node) = PlaceRecord{node, place_stamp_, origin, bounds};
}

void LayoutEngine::pin_root_size(LayoutId root, float width, float height, float scale_factor) {
  uint64_t root_key = id_key(root);
  auto saved = saved_root_styles_.find(root_key);
  // Starts from the saved style when there is one. The current style may already hold lengths from
  // an earlier pin, and reading it would make the root look fixed and ignore a new window size.
  flexbox::Style unpinned = saved != saved_root_styles_.end() ? saved->second : node_style(root);
  if (!unpinned.size.width.is_auto() && !unpinned.size.height.is_auto()) return;
  flexbox::Style pinned = unpinned;
  if (pinned.size.width.is_auto()) {
    // Layout works in scaled units: a width of 100.3 at scale 1.5 is 150.45 and becomes 150.
    pinned.size.width = flexbox::Dimension::length(round_half_toward_zero(width * scale_factor));
  }
  if (pinned.size.height.is_auto()) {
    pinned.size.height = flexbox::Dimension::length(round_half_toward_zero(height * scale_factor));
  }
  // Pinning to the same size again changes nothing and leaves the tree clean.
  if (pinned != node_style(root)) {
    ++counters_.style_sets;
    replace_style(root, std::move(pinned));
    mark_dirty(root);
  }
  saved_root_styles_.insert_or_assign(root_key, std::move(unpinned));
}

}  // namespace brix
