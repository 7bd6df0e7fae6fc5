#include "framework/scene/scene.h"

namespace brix {

void Scene::push_layer(const SceneBounds& bounds) {
  layer_stack.push_back(pending_layers.size());
  pending_layers.emplace_back();
  ops.emplace_back(PushLayer{bounds});
}

void Scene::pop_layer() {
  if (!layer_stack.empty()) layer_stack.pop_back();
  if (layer_stack.empty()) file_pending_layers();
  ops.emplace_back(PopLayer{});
}

// Files every pending layer, oldest first: each under one order for everything it shows,
// or, around native views, as separately ordered groups.
void Scene::file_pending_layers() {
  for (const PendingLayer& layer : pending_layers) {
    if (layer.op_ranges.empty()) continue;
    if (!layer.has_native_view) {
      uint32_t order = bounds_tree.insert(layer.bounds);
      for (const OpRange& range : layer.op_ranges) {
        for (size_t i = range.start; i < range.end; ++i) {
          const Primitive* primitive = as_primitive(ops.at(i));
          if (!primitive) continue;
          ops.set_order(i, order);
          push_primitive(*primitive, order);
        }
      }
      continue;
    }
    std::vector<std::pair<size_t, Primitive>> group;
    for (const OpRange& range : layer.op_ranges) {
      for (size_t i = range.start; i < range.end; ++i) {
        const Primitive* primitive = std::get_if<Primitive>(&ops.at(i));
        if (!primitive) continue;
        if (kind_of(*primitive) == PrimitiveKind::NativeView) {
          file_layer_group(group);
          group.clear();
          file_layer_group({{i, *primitive}});
        } else {
          group.emplace_back(i, *primitive);
        }
      }
    }
    file_layer_group(group);
  }
  pending_layers.clear();
}

void Scene::file_layer_group(const std::vector<std::pair<size_t, Primitive>>& group) {
  if (group.empty()) return;
  SceneBounds area = visible_bounds(group.front().second);
  for (size_t i = 1; i < group.size(); ++i) area = union_bounds(area, visible_bounds(group[i].second));
  uint32_t order = bounds_tree.insert(area);
  for (const auto& [index, primitive] : group) {
    ops.set_order(index, order);
    push_primitive(primitive, order);
  }
}

}  // namespace brix
