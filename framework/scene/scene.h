#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/scene/bounds_tree.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/op_list.h"
#include "framework/scene/primitive.h"
#include "framework/scene/rounded_clip.h"
#include "framework/support/inline_vector.h"

namespace brix {

// A half-open range of operation indices.
struct OpRange {
  size_t start = 0;
  size_t end = 0;
};

// A layer opened since the layer stack was last empty, waiting to be filed when it empties.
struct PendingLayer {
  SceneBounds bounds{};  // union of the visible bounds of what was inserted into it
  InlineVector<OpRange, 1> op_ranges;
  bool has_native_view = false;
};

// Quads collected instead of inserted while a paint capture is active.
using SceneCapture = InlineVector<Quad, 5>;

// The scene's share of a window's animated sprite: the window's animation step keeps its
// own timing and motion beside these.
struct AnimatedSprite {
  Hsla color;
  uint64_t sprite_index = 0;  // the sprite's position in the finished monochrome sprites
};

// Sort keys of sprites: (order << 32 | texture index, tile id << 32 | position).
struct SpriteSortKey {
  uint64_t high = 0;
  uint64_t low = 0;
  friend auto operator<=>(const SpriteSortKey&, const SpriteSortKey&) = default;
};

struct SortScratch {
  std::vector<uint32_t> positions;
  std::vector<uint32_t> counters;
  std::vector<uint64_t> keys;
  std::vector<SpriteSortKey> sprite_keys;
  std::vector<SpriteSortKey> sprite_keys_spare;  // the other half of a radix sort's passes
  // Per sorted kind (batch-kind order, native views aside), how its last sort moved the
  // records: a frame painted like the last one sorts the same way, so that is tried first,
  // and kept only while it gives the sorted order.
  struct LastSort {
    std::vector<uint32_t> positions;  // where each sorted record came from
    // The same moves as the cycles they form, listed when first tried, each cycle from its
    // first slot, which carries kCycleStart: the walk that moves the records in place.
    std::vector<uint32_t> cycles;
    bool repeated = false;  // whether that sort repeated the one before it
    static constexpr uint32_t kCycleStart = 0x80000000;
  };
  LastSort last_sorts[8];
};

// Where sorted kind vectors are built, swapped with the kind vectors so storage is reused.
struct SpareKindVectors {
  std::vector<Shadow> shadows;
  std::vector<Quad> quads;
  std::vector<Path> paths;
  std::vector<Underline> underlines;
  std::vector<MonochromeSprite> monochrome_sprites;
  std::vector<SubpixelSprite> subpixel_sprites;
  std::vector<PolychromeSprite> polychrome_sprites;
  std::vector<Surface> surfaces;
};

// The native views the root of a rounded-clip split draws itself, each with its index in
// the scene's full list.
struct NativeViewPlacements {
  std::vector<NativeView> views;
  std::vector<size_t> placements;
};

// Everything one window paints in one frame, in a form the renderer draws: the operation
// list in paint order, and one vector per primitive kind with draw orders.
class Scene {
 public:
  Scene();
  Scene(Scene&&) noexcept;
  Scene& operator=(Scene&&) noexcept;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // The per-frame reset. Capacity stays allocated; the capture is left alone.
  void clear();

  // Clips, orders, files and records one primitive; false when nothing of it is visible.
  bool insert_primitive(Primitive primitive);
  // The capture hook: a quad offered while a capture is active is kept; anything else is
  // handed back.
  std::optional<Primitive> offer(Primitive primitive);
  // Offers the primitive and inserts it when it comes back; true only when inserted. The
  // typed form (one per record type) spares the copy into a Primitive.
  bool offer_and_insert(const Primitive& primitive);
  template <class T>
  bool offer_and_insert(const T& record);
  // The same for a primitive of an operation list, with the visible bounds the list
  // recorded beside it (empty when it recorded none).
  bool offer_and_insert(const Primitive& primitive, const SceneBounds& visible);
  // Inserts a monochrome sprite the window animates, with its record.
  bool insert_animated_sprite(MonochromeSprite sprite, AnimatedSprite record);

  // Files a primitive in its kind vector under `order`, touching nothing else.
  void push_primitive(const Primitive& primitive, uint32_t order);
  // Whether the finish step will split the scene around its rounded clips. Until then the
  // kind vectors hold only native views filed since then: the split rebuilds every other
  // kind from the operation list, so filing them while painting would be thrown away.
  bool split_pending() const { return !rounded_clips.empty() && !rounded_clip_scene_built; }
  // Files it and appends it to the operation list under `order`.
  void push_ordered_primitive(Primitive primitive, uint32_t order);
  void push_ordered_quad(const Quad& quad, uint32_t order);

  void push_layer(const SceneBounds& bounds);
  // Closes the innermost layer; when none stays open, files every pending layer.
  void pop_layer();
  bool layer_open() const { return !layer_stack.empty(); }
  // Gives one order to a group of a layer's primitives (operation index, copy) and files them.
  void file_layer_group(const std::vector<std::pair<size_t, Primitive>>& group);

  void push_rounded_clip(const RoundedClipOp& op);

  // The kind vector that holds records of type T.
  template <class T>
  std::vector<T>& kind_vector();
  // Calls `visit` with each of the nine kind vectors, in batch-kind order.
  template <class Visit>
  void for_each_kind_vector(Visit&& visit) {
    visit(shadows);
    visit(quads);
    visit(paths);
    visit(underlines);
    visit(monochrome_sprites);
    visit(subpixel_sprites);
    visit(polychrome_sprites);
    visit(surfaces);
    visit(native_views);
  }

  // Starts collecting offered quads instead of inserting them (a capture left over is dropped).
  void start_capture();
  // Ends the capture and inserts what it collected: two or more quads under one shared order
  // when no layer is open, each on its own otherwise.
  void finish_capture();

  std::optional<SceneCapture> capture;
  OpList ops;
  BoundsTree bounds_tree;
  std::vector<size_t> layer_stack;
  std::vector<PendingLayer> pending_layers;

  std::vector<Shadow> shadows;
  std::vector<Quad> quads;
  std::vector<Path> paths;
  std::vector<Underline> underlines;
  std::vector<MonochromeSprite> monochrome_sprites;
  std::vector<SubpixelSprite> subpixel_sprites;
  std::vector<PolychromeSprite> polychrome_sprites;
  std::vector<Surface> surfaces;
  std::vector<NativeView> native_views;

  std::vector<AnimatedSprite> animated_sprites;
  SortScratch sort_scratch;
  SpareKindVectors spare_kind_vectors;
  std::vector<RoundedClipEntry> rounded_clips;
  std::vector<size_t> open_rounded_clips;
  BoundsTree clip_bounds_tree;
  std::vector<BoundsTree> clip_tree_pool;
  std::unique_ptr<NativeViewPlacements> native_view_placements;
  bool rounded_clip_scene_built = false;
  std::vector<LayerTileRecord> layer_tiles;
  // Where the rounded-clip split lets the root record its markers and layered inserts, which
  // it then drops: kept so that its storage is reused from frame to frame. The split records
  // nothing else for the root: it turns off `record_ops_outside_layers`, which every other
  // scene leaves on.
  OpList split_ops;
  bool record_ops_outside_layers = true;
  // The content of the last frame's rounded clips that nothing else holds any more: each a
  // one-entry paint-state list with its sub-scene, cleared and kept whole for the next split,
  // so that a steady frame makes no new scenes, paint states or lists.
  struct RecycledClipContent {
    PaintStateList content;
    Scene* scene;  // the list's sub-scene, reached without going through the list
  };
  std::vector<RecycledClipContent> recycled_sub_scenes;
  // Where the split sorts the sub-scenes it finishes: one scratch and one set of spares for
  // all of them, still in the caches from the clip before, instead of each sub-scene's own,
  // which the rest of the frame has pushed out since its last use. The spares trade storage
  // with the sub-scenes they sort.
  SortScratch clip_sort_scratch;
  SpareKindVectors clip_spare_kind_vectors;

 private:
  // Native views are filed even while a split is pending: the split keeps only the views
  // painted into the kind vector.
  template <class T>
  bool files_kind() const {
    return std::is_same_v<T, NativeView> || !split_pending();
  }
  // Keeps a quad offered while a capture is active; true when it did.
  template <class T>
  bool captured(const T& record);
  template <class T>
  bool insert_record(const T& record);
  template <class T>
  void insert_visible_record(const T& record, const SceneBounds& visible);
  void file_pending_layers();
  void recycle_clip_content(LayerTileRecord& record);
};

template <class T>
std::vector<T>& Scene::kind_vector() {
  if constexpr (std::is_same_v<T, Shadow>) return shadows;
  if constexpr (std::is_same_v<T, Quad>) return quads;
  if constexpr (std::is_same_v<T, Path>) return paths;
  if constexpr (std::is_same_v<T, Underline>) return underlines;
  if constexpr (std::is_same_v<T, MonochromeSprite>) return monochrome_sprites;
  if constexpr (std::is_same_v<T, SubpixelSprite>) return subpixel_sprites;
  if constexpr (std::is_same_v<T, PolychromeSprite>) return polychrome_sprites;
  if constexpr (std::is_same_v<T, Surface>) return surfaces;
  if constexpr (std::is_same_v<T, NativeView>) return native_views;
}

}  // namespace brix
