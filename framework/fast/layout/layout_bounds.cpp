#include <fmt/format.h>

#include "base/panic.h"
#include "framework/fast/layout/layout_engine.h"
#include "framework/fast/layout/slot_records.h"
#include "framework/floats.h"

// Absolute bounds of laid-out nodes, and the operations that change a laid-out box in place.
namespace brix {

Bounds<Pixels> LayoutEngine::layout_bounds(LayoutId node, float scale_factor) {
  if (BoundsRecord* cached = valid_record(bounds_cache_, node, bounds_stamp_)) return cached->bounds;
  const flexbox::Layout* layout = tree_.layout_ref(node);
  if (!layout) fail_invalid(node);
  Point<float> origin{layout->location.x, layout->location.y};
  if (std::optional<LayoutId> parent = tree_.parent(node)) {
    // Siblings are mostly asked for one after another: their parent's origin is known by then.
    OriginRecord* parent_origin = valid_record(origin_cache_, *parent, origin_stamp_);
    if (!parent_origin) {
      layout_bounds(*parent, scale_factor);
      parent_origin = valid_record(origin_cache_, *parent, origin_stamp_);
    }
    if (!parent_origin) base::fatal("parent absolute outer origin should be cached");
    origin.x += parent_origin->origin.x;
    origin.y += parent_origin->origin.y;
  }
  record_slot(origin_cache_, node) = OriginRecord{node, origin, origin_stamp_};

  // Both edges are snapped, not the size, so that neighbouring boxes stay edge to edge.
  float x0 = round_half_toward_zero(origin.x);
  float y0 = round_half_toward_zero(origin.y);
  float x1 = round_half_toward_zero(origin.x + layout->size.width);
  float y1 = round_half_toward_zero(origin.y + layout->size.height);
  Bounds<Pixels> bounds{{Pixels(x0 / scale_factor), Pixels(y0 / scale_factor)},
                        {Pixels((x1 - x0) / scale_factor), Pixels((y1 - y0) / scale_factor)}};
  record_slot(bounds_cache_, node) = BoundsRecord{bounds, node, bounds_stamp_};
  return bounds;
}

void LayoutEngine::invalidate_subtree_records(LayoutId root) {
  work_stack_.clear();
  work_stack_.push_back(root);
  while (!work_stack_.empty()) {
    LayoutId node = work_stack_.back();
    work_stack_.pop_back();
    if (node.index < bounds_cache_.size()) bounds_cache_[node.index].stamp = 0;
    if (node.index < origin_cache_.size()) origin_cache_[node.index].stamp = 0;
    for (LayoutId child : tree_.children(node)) work_stack_.push_back(child);
  }
}

void LayoutEngine::relayout_in_place(LayoutId node, Size<AvailableSpace> available, float scale_factor,
                                     Window* window, App* app) {
  Bounds<Pixels> bounds = layout_bounds(node, scale_factor);
  OriginRecord* origin_record = valid_record(origin_cache_, node, origin_stamp_);
  if (!origin_record) base::fatal("layout_bounds caches the absolute origin");
  Point<float> origin = origin_record->origin;

  flexbox::Style original = node_style(node);
  flexbox::Layout layout = node_layout(node);
  flexbox::Style pinned = original;
  flexbox::Size<flexbox::Dimension> size{flexbox::Dimension::length(layout.size.width),
                                         flexbox::Dimension::length(layout.size.height)};
  pinned.size = pinned.min_size = pinned.max_size = size;
  replace_style(node, std::move(pinned));
  mark_dirty(node);
  compute_layout(node, available, scale_factor, window, app);
  replace_style(node, std::move(original));
  mark_dirty(node);

  // The node keeps its place; only what lies inside it is placed anew.
  invalidate_subtree_records(node);
  record_slot(origin_cache_, node) = OriginRecord{node, origin, origin_stamp_};
  record_slot(bounds_cache_, node) = BoundsRecord{bounds, node, bounds_stamp_};
}

void LayoutEngine::pin_root_size(LayoutId root, float width, float height, float scale_factor) {
  uint64_t root_key = id_key(root);
  auto saved = saved_root_styles_.find(root_key);
  flexbox::Style unpinned = saved != saved_root_styles_.end() ? saved->second : node_style(root);
  if (!unpinned.size.width.is_auto() && !unpinned.size.height.is_auto()) return;
  flexbox::Style pinned = unpinned;
  if (pinned.size.width.is_auto()) {
    pinned.size.width = flexbox::Dimension::length(round_half_toward_zero(width * scale_factor));
  }
  if (pinned.size.height.is_auto()) {
    pinned.size.height = flexbox::Dimension::length(round_half_toward_zero(height * scale_factor));
  }
  if (pinned != node_style(root)) {
    ++counters_.style_sets;
    replace_style(root, std::move(pinned));
    mark_dirty(root);
  }
  saved_root_styles_.insert_or_assign(root_key, std::move(unpinned));
}

}  // namespace brix
