#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/layers/layer_content.h"
#include "framework/fast/layers/layer_policy_state.h"
#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/fast/retained_tree.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/primitive.h"
#include "framework/text_system/text_style.h"
#include "framework/window/element_state.h"
#include "framework/window/global_element_id.h"
#include "framework/window/hitbox.h"
#include "framework/window/output_index.h"
#include "framework/window/scroll_layer.h"

namespace brix {

class App;
class Scene;
class Window;
struct A11yRecording;
// What a layer's prepaint found of the retained views inside it, for their reuse from the
// layer's recording (layer_element_table.h); the layer store only keeps and moves it.
struct LayerElementTable;

// A retained layer's number: 24 bits, naming its tile textures.
using LayerId = uint32_t;
inline constexpr LayerId kLayerIdMask = 0xFFFFFF;

// What a layer's content moved by since it was recorded, shared with the positions computed
// inside the layer.
using LayerOffsetCell = std::shared_ptr<Point<Pixels>>;

// A layer being recorded: made by the layer's prepaint, completed by its paint.
struct LayerPaintRecord {
  LayerPaintRecord();
  ~LayerPaintRecord();
  LayerPaintRecord(LayerPaintRecord&&) noexcept;
  LayerPaintRecord& operator=(LayerPaintRecord&&) noexcept;

  std::unique_ptr<Scene> scene;  // the layer's own; its children paint into it
  GlobalElementId element_id;
  // The dependency scope the prepaint opened for the recording, when it opened one; its
  // reads become `dependencies` when the recording ends.
  std::optional<ReadPositions> scope;
  DependencySet dependencies;
  std::shared_ptr<LayerElementTable> element_table;
  Bounds<Pixels> viewport_bounds;  // the content mask when the recording opened
  Bounds<Pixels> content_bounds;   // the region recorded, never smaller than the viewport
  Point<Pixels> extra_offset;      // the snapped scroll offset recorded at
  Point<float> offset;             // the same in device pixels, taken out of the scene
  PrepaintRange prepaint_positions;
  // One per hitbox registered while the record is open, within the recorded region.
  std::vector<Bounds<Pixels>> hitbox_masks;
  std::optional<Bounds<Pixels>> hitbox_region;  // list records only
  LayerOffsetCell offset_cell;
  std::shared_ptr<const A11yRecording> accessibility;
};

// What the paint phase does with a layer in this frame: nothing, emit the recording again
// at a new offset, or paint the children again into the record.
struct ReuseLayerPaint {
  Bounds<Pixels> content_mask;
  Point<Pixels> scroll_offset;
};
using PendingLayerPaint = std::variant<std::monostate, ReuseLayerPaint, LayerPaintRecord>;

// What a layer's last repaint left: its scene, normalised to the recording's offset and cut
// into tiles, and what a later frame copies again.
struct RecordedLayerPaint {
  RecordedLayerPaint();
  ~RecordedLayerPaint();
  RecordedLayerPaint(RecordedLayerPaint&&) noexcept;
  RecordedLayerPaint& operator=(RecordedLayerPaint&&) noexcept;

  std::vector<TileCoord> dirty_tiles;  // ascending by x, then y
  PaintStateList paint_state;
  TileHashes tile_hashes;
  HoverReads hover_reads;
  DependencySet dependencies;
  std::shared_ptr<const std::vector<EntityId>> view_ids;             // views owning dispatch nodes inside
  std::shared_ptr<const std::vector<Primitive>> overlay_primitives;  // drawn over the tiles
  std::shared_ptr<LayerElementTable> element_table;
  uint64_t paint_generation = 0;
  Bounds<Pixels> content_bounds;
  Bounds<Pixels> viewport_bounds;
  Point<Pixels> extra_offset;
  Point<float> paint_offset;
  PrepaintRange prepaint_positions;
  PaintRange paint_positions;
  Rgba backdrop;
  std::shared_ptr<const A11yRecording> accessibility;
  bool has_path = false;
  // Too large for the tile numbering; the policy never keeps such a layer.
  bool oversized = false;
};

// One item of a list layer, by item index: what its last prepaint and paint produced, in
// layer-local device pixels, so that it is replayed while nothing it read changed.
struct ListItemEntry {
  std::vector<TileKey> tile_hashes;  // the tiles its operations touch
  std::vector<Hitbox> hitboxes;      // masks reaching past the viewport
  HoverReads hover_reads;
  std::vector<uint64_t> layout_node_ids;
  std::vector<ElementStateKey> element_state_keys;
  PaintStateEntry paint_chunk;  // without the overlay's operations
  std::shared_ptr<const std::vector<Primitive>> overlay_primitives;
  DependencySet dependencies;
  std::shared_ptr<const std::vector<EntityId>> views;  // owners of the item's dispatch nodes
  SceneBounds device_rect;
  std::shared_ptr<const Scene> full_scene;  // every operation, kept only when an overlay was split off
  Point<float> recorded_translation;
  PrepaintRange prepaint;
  PaintRange paint;
  bool uses_element_state = false;
  bool stale = false;    // every kept entry is to be refreshed
  bool rebuild = false;  // left the view holding element state: never replayed
};
using ListItemMap = std::map<uint64_t, ListItemEntry>;

// The items a list layer showed at a frame: [first, end).
struct ListVisibleRecord {
  uint64_t frame = 0;
  uint64_t first = 0;
  uint64_t end = 0;
  friend bool operator==(const ListVisibleRecord&, const ListVisibleRecord&) = default;
};

// A hitbox a repaint copied out of the frame, with its mask in the layer's space.
using LayerHitboxCopy = Hitbox;

// The retained layer of one scrolling element or list item, kept from frame to frame.
struct RetainedLayer {
  explicit RetainedLayer(LayerId id, uint64_t frame);
  ~RetainedLayer();
  RetainedLayer(RetainedLayer&&) noexcept;
  RetainedLayer& operator=(RetainedLayer&&) noexcept;

  LayerId layer_id = 0;
  PendingLayerPaint pending_paint;
  std::optional<RecordedLayerPaint> recorded_paint;  // none until the first repaint
  uint64_t paint_count = 0;
  std::optional<uint64_t> last_painted_frame;
  std::vector<LayerHitboxCopy> hitbox_copies;
  LayerOffsetCell offset_cell;
  Point<float> translation_since_paint;
  Point<float> translation_step;
  Bounds<Pixels> replay_viewport;
  std::optional<GlobalElementId> owner_view;
  bool force_record = false;
  std::optional<uint64_t> positions_moved_frame;
  // The composition surface the layer was last recorded into, and whether the surface
  // retained layers paint into is another one now.
  std::optional<CompositionSurfaceId> recorded_surface;
  bool surface_changed = false;
  ListItemMap items;
  // Entries added since the item map was last rebuilt.
  uint64_t added_since_rebuild = 0;
  std::optional<Point<float>> previous_translation;
  std::optional<ListVisibleRecord> visible_record;
  std::optional<uint64_t> list_item_count;
  // The list's work of the current frame; never outlives it.
  std::optional<ListLayerState> list_state;
  LayerPolicyState policy;

  // Wraps a finished scene as a paint state of one chunk without cull bounds.
  static PaintStateList new_paint_state(std::unique_ptr<Scene> scene);

  // ---- Scroll layers (scroll_layer.cpp)
  // A scrolling element's prepaint as a layer: replays the layer's recorded prepaint at the
  // new offset, opens a recording (to be closed by `finish_prepaint` once the children are
  // prepainted), or leaves the element plain.
  static ScrollLayerOutcome prepaint(Window& window, App& app, const ScrollLayerRequest& request);
  // Closes the open recording: it waits in its layer for the paint.
  static void finish_prepaint(Window& window, App& app);
  // The policy's answer held against what the layer can do: a reuse needs a recording
  // painted in the frame just before and no forced record.
  static LayerDecision confirm_decision(Window& window, const GlobalElementId& id, LayerDecision decision);

  // ---- Replays (layer_replay.cpp), from the rendered frame into the next
  // The recorded prepaint outputs, the layer's hitboxes moved by `delta` and cut to
  // `viewport`; tooltip requests only while the offset did not change. Answers where the
  // copies now lie.
  static PrepaintRange replay_prepaint(Window& window, const PrepaintRange& recorded,
                                       std::span<const LayerHitboxCopy> hitboxes, Point<Pixels> delta,
                                       Bounds<Pixels> viewport, bool unchanged, bool copy_element_states);
  // The recorded paint outputs but the scene's, which the layer emits itself: window
  // controls (named by hitbox id, so the prepaint replay moved them already), cursor
  // styles, listeners and input handlers (moved), tab stops, line layouts and, when asked,
  // the accessed element-state keys. Answers where the copies now lie.
  static PaintRange replay_records(Window& window, const PaintRange& recorded, bool copy_element_states);
  // A retained node whose recorded range `node` was copied to `new_start` carried the list
  // layers recorded inside it along: their recorded positions follow.
  static void move_prepaint_positions(Window& window, const PrepaintRange& node, const PrepaintIndex& new_start);
  static void move_paint_positions(Window& window, const PaintRange& node, const PaintIndex& new_start);
};

class LayerMap;

// Hands out layer ids: the counter's value, wrapping to 0 after 16,777,215, skipping ids a
// layer in the map still holds so that no two live layers share tile textures.
class LayerIdCounter {
 public:
  LayerId take(const LayerMap& layers);
  uint32_t value() const { return value_; }
  void set_value(uint32_t value) { value_ = value & kLayerIdMask; }

 private:
  uint32_t value_ = 0;
};

// A window's retained layers by element id. Layers live in the map by value and are walked
// in ascending id order, the same on every run.
class LayerMap {
 public:
  LayerMap();
  ~LayerMap();
  LayerMap(const LayerMap&) = delete;
  LayerMap& operator=(const LayerMap&) = delete;

  RetainedLayer* get(const GlobalElementId& id);
  const RetainedLayer* get(const GlobalElementId& id) const;
  // The layer for `id`, made with the next id when missing.
  RetainedLayer& ensure(const GlobalElementId& id, LayerIdCounter& ids, uint64_t frame);
  bool holds_layer_id(LayerId id) const { return by_layer_id_.contains(id); }
  bool empty() const { return by_element_.empty(); }
  size_t size() const { return by_element_.size(); }
  void clear();
  // Removes the layers the predicate picks; answers how many went.
  template <class Pick>
  size_t remove_if(Pick pick);

  // Every (element id, layer), in ascending layer id.
  template <class Visit>
  void for_each(Visit visit);

 private:
  struct Entry {
    GlobalElementId element;
    RetainedLayer layer;
  };
  // A dropped layer stops watching its view.
  static void release_watched(RetainedLayer& layer);
  std::unordered_map<GlobalElementId, LayerId, GlobalElementIdHash> by_element_;
  std::map<LayerId, Entry> by_layer_id_;
};

template <class Visit>
void LayerMap::for_each(Visit visit) {
  for (auto& [id, entry] : by_layer_id_) visit(entry.element, entry.layer);
}

template <class Pick>
size_t LayerMap::remove_if(Pick pick) {
  size_t removed = 0;
  for (auto it = by_layer_id_.begin(); it != by_layer_id_.end();) {
    if (pick(it->second.element, it->second.layer)) {
      release_watched(it->second.layer);
      by_element_.erase(it->second.element);
      it = by_layer_id_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace brix
