/*
 * Keeps a window's retained layers in two maps, one from element id to layer id and one from layer
 * id to the layer itself. A lookup goes through both, so they must gain and lose entries together.
 * New layers draw their id from a wrapping counter that asks the map which ids are taken. Layers
 * dropped by clear, which the destructor also calls, first give up the view they watch.
 */
#include "framework/fast/layers/layer_store.h"

#include <utility>

#include "base/panic.h"
#include "framework/app/watched_entities.h"
#include "framework/scene/scene.h"
#include "framework/window/a11y_tree_builder.h"

namespace brix {

LayerPaintRecord::LayerPaintRecord() : scene(std::make_unique<Scene>()), dependencies(DependencySet::empty()) {}
LayerPaintRecord::~LayerPaintRecord() = default;
LayerPaintRecord::LayerPaintRecord(LayerPaintRecord&&) noexcept = default;
LayerPaintRecord& LayerPaintRecord::operator=(LayerPaintRecord&&) noexcept = default;

RecordedLayerPaint::RecordedLayerPaint() : dependencies(DependencySet::empty()) {}
RecordedLayerPaint::~RecordedLayerPaint() = default;
RecordedLayerPaint::RecordedLayerPaint(RecordedLayerPaint&&) noexcept = default;
RecordedLayerPaint& RecordedLayerPaint::operator=(RecordedLayerPaint&&) noexcept = default;

RetainedLayer::RetainedLayer(LayerId id, uint64_t frame)
    : layer_id(id), offset_cell(std::make_shared<Point<Pixels>>()) {
  policy.last_used_frame = frame;
}
RetainedLayer::~RetainedLayer() = default;
RetainedLayer::RetainedLayer(RetainedLayer&&) noexcept = default;
RetainedLayer& RetainedLayer::operator=(RetainedLayer&&) noexcept = default;

PaintStateList RetainedLayer::new_paint_state(std::unique_ptr<Scene> scene) {
  // The brix:: is needed: without it the name would find this member function, which would call
  // itself.
  return brix::new_paint_state(std::move(scene));
}

LayerId LayerIdCounter::take(const LayerMap& layers) {
  // A map holds far fewer layers than there are ids, so a free one comes within a few steps.
  for (uint32_t tried = 0; tried <= kLayerIdMask; ++tried) {
    LayerId id = value_ & kLayerIdMask;
    // Moves on before the id is tested, so a held id is passed for good: with 5 held and 6 free, a
    // counter at 5 answers 6 and stands at 7.
    value_ = (value_ + 1) & kLayerIdMask;
    if (!layers.holds_layer_id(id)) return id;
  }
  base::fatal("every layer id is held by a live layer");
}

LayerMap::LayerMap() = default;
// Not defaulted, because destroying the maps alone would leave the watched views unreleased.
LayerMap::~LayerMap() { clear(); }

RetainedLayer* LayerMap::get(const GlobalElementId& id) {
  if (by_element_.empty()) return nullptr;
  auto found = by_element_.find(id);
  // at() relies on the maps being in step; an element id without its layer would throw.
  return found == by_element_.end() ? nullptr : &by_layer_id_.at(found->second).layer;
}

// Casting const away is sound because the other overload changes nothing.
const RetainedLayer* LayerMap::get(const GlobalElementId& id) const { return const_cast<LayerMap*>(this)->get(id); }

RetainedLayer& LayerMap::ensure(const GlobalElementId& id, LayerIdCounter& ids, uint64_t frame) {
  if (RetainedLayer* layer = get(id)) return *layer;
  // Taken before the insertion, while the map holds just the other layers' ids.
  LayerId layer_id = ids.take(*this);
  by_layer_id_.emplace(layer_id, Entry{id, RetainedLayer(layer_id, frame)});
  by_element_.emplace(id, layer_id);
  // Looked up again because the layer now lives in the map. A std::map entry keeps its address, so
  // the reference stays valid until this layer is removed.
  RetainedLayer* layer = get(id);
  if (layer == nullptr) base::fatal("called `Option::unwrap()` on a `None` value");
  return *layer;
}

void LayerMap::release_watched(RetainedLayer& layer) {
  WatchedEntities::current().release(layer.policy.watched_view);
  layer.policy.watched_view = EntityId{0, 0};
}

void LayerMap::clear() {
  // Has to come before the maps are emptied, as the entries hold the ids to release.
  for (auto& [id, entry] : by_layer_id_) release_watched(entry.layer);
  by_layer_id_.clear();
  by_element_.clear();
}

}  // namespace brix
