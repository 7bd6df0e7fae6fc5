#include "framework/scene/pending_primitives.h"

#include <algorithm>

#include "framework/scene/scene.h"

namespace brix {

void union_primitive_bounds(Scene& scene, const PendingQuad* records, size_t count) {
  if (count <= 1 || scene.layer_open()) {
    for (size_t i = 0; i < count; ++i) scene.offer_and_insert(records[i].quad);
    return;
  }
  SceneBounds area{};
  bool any_visible = false;
  for (size_t i = 0; i < count; ++i) {
    if (!has_area(records[i].visible)) continue;
    area = any_visible ? union_bounds(area, records[i].visible) : records[i].visible;
    any_visible = true;
  }
  if (!any_visible) return;
  uint32_t order = scene.bounds_tree.insert(area);
  for (size_t i = 0; i < count; ++i) {
    if (has_area(records[i].visible)) scene.push_ordered_quad(records[i].quad, order);
  }
}

void PendingPrimitives::push(Scene& scene, const Quad& quad) {
  SceneBounds visible = clip_to(quad.bounds, quad.content_mask.bounds);
  if (!run_.empty()) {
    bool joins = quad.bounds == run_[0].quad.bounds &&
                 std::none_of(run_.begin(), run_.end(),
                              [&](const PendingQuad& pending) { return intersects(pending.visible, visible); });
    if (!joins) flush(scene);
  }
  run_.push_back({quad, visible});
}

void PendingPrimitives::flush(Scene& scene) {
  if (run_.empty()) return;
  union_primitive_bounds(scene, run_.data(), run_.size());
  run_.clear();
}

}  // namespace brix
