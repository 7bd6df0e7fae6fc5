#include "framework/scene/rounded_clip_scene.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/panic.h"
#include "framework/scene/kind_sorts.h"

namespace brix {
namespace {

void sort_native_views(std::vector<NativeView>& views) {
  if (views.size() >= 2) {
    std::stable_sort(views.begin(), views.end(),
                     [](const NativeView& a, const NativeView& b) { return a.order < b.order; });
  }
}

bool has_primitives(Scene& s) {
  bool any = false;
  s.for_each_kind_vector([&any](const auto& kind) { any = any || !kind.empty(); });
  return any;
}

// Sorts the scene with `scratch` and `spare`, which need not be its own: a sort's result
// does not depend on what they held before.
void finish(Scene& scene, SortScratch& scratch, SpareKindVectors& spare) {
  sort_kind_by_order(scene.shadows, scratch, spare.shadows);
  sort_kind_by_order(scene.quads, scratch, spare.quads);
  sort_kind_by_order(scene.paths, scratch, spare.paths);
  sort_kind_by_order(scene.underlines, scratch, spare.underlines);
  sort_sprites_by_order(scene.monochrome_sprites, scratch, spare.monochrome_sprites);
  sort_sprites_by_order(scene.subpixel_sprites, scratch, spare.subpixel_sprites);
  sort_sprites_by_order(scene.polychrome_sprites, scratch, spare.polychrome_sprites);
  sort_kind_by_order(scene.surfaces, scratch, spare.surfaces);
  sort_native_views(scene.native_views);
  dedupe_native_views(scene);
  if (!scene.animated_sprites.empty()) {
    for (size_t n = 0; n < scene.monochrome_sprites.size(); ++n) {
      uint32_t pad = scene.monochrome_sprites[n].pad;
      if (pad < scene.animated_sprites.size()) scene.animated_sprites[pad].sprite_index = n;
    }
  }
}

// The sprite that stands for a clip's content in its parent.
PolychromeSprite clip_sprite(const RoundedClip& clip, uint32_t record_position) {
  PolychromeSprite sprite;
  sprite.tile.texture_id = {kClipContentTextureBase + record_position, kLayerTileTextureKind};
  sprite.opacity = 1;
  sprite.bounds = clip.bounds;
  sprite.content_mask.bounds = clip.bounds;
  sprite.corner_radii = {clip.corner_radii[0], clip.corner_radii[2], clip.corner_radii[4], clip.corner_radii[6]};
  return sprite;
}

LayerTileRecord clip_geometry_record(const RoundedClip& clip) {
  // Every geometry record holds the same empty scene; nothing ever paints into it.
  static thread_local const PaintStateList empty_scene = new_paint_state(Scene());
  LayerTileRecord record;
  record.id = kClipGeometryRecord;
  for (int corner = 0; corner < 4; ++corner) record.clear_color[corner] = clip.corner_radii[2 * corner + 1];
  record.paint_states = empty_scene;
  return record;
}

// The walk of one split: the scene itself serves as the root sub-scene.
class Split {
 public:
  Split(Scene& root, std::vector<BoundsTree> pool, std::vector<NativeView> painted_views,
        std::vector<LayerTileRecord> inherited)
      : recycled_(root.recycled_sub_scenes), sort_scratch_(root.clip_sort_scratch),
        spare_kind_vectors_(root.clip_spare_kind_vectors),
        pool_(std::move(pool)), painted_views_(std::move(painted_views)),
        inherited_(std::move(inherited)) {
    scenes_.push_back(&root);
  }

  void walk(const OpList& ops) {
    for (size_t index = 0; index < ops.size(); ++index) {
      std::visit(
          [&](const auto& entry) {
            using T = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<T, RoundedClipOp>) {
              if (entry.action == RoundedClipAction::Open) {
                open(entry.clip);
              } else {
                close();
              }
            } else {
              if (scenes_.empty()) std::abort();
              if constexpr (std::is_same_v<T, PushLayer>) scenes_.back()->push_layer(entry.bounds);
              if constexpr (std::is_same_v<T, PopLayer>) scenes_.back()->pop_layer();
              if constexpr (std::is_same_v<T, Primitive>) insert(entry, ops.visible(index));
            }
          },
          ops[index]);
    }
    if (!shapes_.empty() || scenes_.size() != 1) base::fatal("balanced rounded clips");
  }

  std::vector<BoundsTree> take_pool() { return std::move(pool_); }
  std::vector<NativeView> take_painted_views() { return std::move(painted_views_); }

 private:
  void open(const RoundedClip& clip) {
    bool repeats = std::find(shapes_.begin(), shapes_.end(), clip) != shapes_.end();
    repeated_.push_back(repeats);
    shapes_.push_back(clip);
    if (repeats) return;
    PaintStateList content;
    Scene* sub;
    if (recycled_.empty()) {
      auto made = std::make_unique<Scene>();
      sub = made.get();
      content = new_paint_state(std::move(made));
    } else {
      content = std::move(recycled_.back().content);
      sub = recycled_.back().scene;
      recycled_.pop_back();
    }
    // A sub-scene comes out of the recycling cleared, or new: without records of its own.
    if (!inherited_.empty()) sub->layer_tiles = inherited_;
    // The clip's tree of the last split orders it. A tree moves between the pool and the
    // sub-scene one way each time, with its storage: swapping would copy each tree object
    // three times, megabytes in a steady frame of thousands of clips.
    if (next_ordinal_ < pool_.size()) {
      sub->bounds_tree = std::move(pool_[next_ordinal_]);
    } else {
      sub->bounds_tree = BoundsTree();
    }
    sub->bounds_tree.clear();
    owned_.push_back(std::move(content));
    scenes_.push_back(sub);
    ordinals_.push_back(next_ordinal_++);
  }

  void close() {
    if (shapes_.empty()) base::fatal("balanced rounded clips");
    RoundedClip clip = shapes_.back();
    shapes_.pop_back();
    if (repeated_.empty()) base::fatal("rounded clip ownership");
    bool repeats = repeated_.back();
    repeated_.pop_back();
    if (repeats) return;
    if (scenes_.size() <= 1 || owned_.empty()) base::fatal("rounded clip scene");
    if (ordinals_.empty()) base::fatal("rounded clip tree");
    PaintStateList content = std::move(owned_.back());
    owned_.pop_back();
    Scene& sub = *scenes_.back();
    scenes_.pop_back();
    size_t ordinal = ordinals_.back();
    ordinals_.pop_back();
    if (pool_.size() <= ordinal) pool_.resize(ordinal + 1);
    pool_[ordinal] = std::move(sub.bounds_tree);
    sub.bounds_tree.clear();  // what the move left, emptied into a tree that can take inserts
    if (!has_primitives(sub)) return;

    sub.layer_tiles.push_back(clip_geometry_record(clip));
    finish(sub, sort_scratch_, spare_kind_vectors_);  // a sub-scene has no clips to split
    if (scenes_.empty()) base::fatal("parent rounded clip scene");
    Scene& parent = *scenes_.back();
    uint32_t position = static_cast<uint32_t>(parent.layer_tiles.size());
    LayerTileRecord record;
    record.id = kClipContentRecordBase + position;
    record.paint_states = std::move(content);
    parent.layer_tiles.push_back(std::move(record));
    parent.offer_and_insert(clip_sprite(clip, position));
  }

  // `visible` is what painting found visible of it: the same record under the same mask.
  void insert(const Primitive& primitive, const SceneBounds& visible) {
    if (const NativeView* view = std::get_if<NativeView>(&primitive)) {
      bool painted = std::any_of(painted_views_.begin(), painted_views_.end(), [&](const NativeView& v) {
        return v.view == view->view && v.instance == view->instance;
      });
      if (!painted) return;
    }
    scenes_.back()->offer_and_insert(primitive, visible);
  }

  std::vector<Scene::RecycledClipContent>& recycled_;
  SortScratch& sort_scratch_;
  SpareKindVectors& spare_kind_vectors_;
  std::vector<BoundsTree> pool_;
  std::vector<NativeView> painted_views_;
  std::vector<LayerTileRecord> inherited_;
  std::vector<Scene*> scenes_;
  std::vector<PaintStateList> owned_;  // the content of each sub-scene on the stack
  std::vector<RoundedClip> shapes_;
  std::vector<bool> repeated_;
  std::vector<size_t> ordinals_;
  size_t next_ordinal_ = 0;
};

void place_native_views(Scene& scene, std::vector<NativeView> painted) {
  if (scene.native_views.size() == painted.size()) return;
  auto placements = std::make_unique<NativeViewPlacements>();
  placements->views = std::move(scene.native_views);
  sort_native_views(placements->views);
  for (const NativeView& view : placements->views) {
    auto found = std::find_if(painted.begin(), painted.end(), [&](const NativeView& v) {
      return v.view == view.view && v.instance == view.instance;
    });
    if (found == painted.end()) base::fatal("every directly drawn native view has a placement");
    placements->placements.push_back(static_cast<size_t>(found - painted.begin()));
  }
  scene.native_views = std::move(painted);
  scene.native_view_placements = std::move(placements);
}

void split(Scene& scene) {
  sort_native_views(scene.native_views);
  dedupe_native_views(scene);

  OpList painted_ops = std::exchange(scene.ops, std::move(scene.split_ops));
  scene.ops.clear();
  std::vector<RoundedClipEntry> painted_clips = std::move(scene.rounded_clips);
  std::vector<size_t> open_clips = std::move(scene.open_rounded_clips);
  std::optional<SceneCapture> capture = std::exchange(scene.capture, std::nullopt);
  std::vector<NativeView> painted_views = std::move(scene.native_views);
  std::vector<LayerTileRecord> inherited;
  for (const LayerTileRecord& record : scene.layer_tiles) {
    if (record.tile_size != 0) inherited.push_back(record);
  }

  // The scene becomes the root: its tree of the last split orders it in replay mode, while
  // the tree filled during painting is kept for the next frame.
  BoundsTree painting_tree = std::exchange(scene.bounds_tree, std::exchange(scene.clip_bounds_tree, BoundsTree()));
  scene.bounds_tree.clear();
  scene.for_each_kind_vector([](auto& kind) { kind.clear(); });
  scene.layer_tiles = inherited;
  scene.layer_stack.clear();
  scene.pending_layers.clear();

  Split walk(scene, std::exchange(scene.clip_tree_pool, {}), std::move(painted_views), std::move(inherited));
  scene.record_ops_outside_layers = false;
  walk.walk(painted_ops);
  scene.record_ops_outside_layers = true;

  scene.split_ops = std::exchange(scene.ops, std::move(painted_ops));
  scene.split_ops.clear();
  scene.rounded_clips = std::move(painted_clips);
  scene.open_rounded_clips = std::move(open_clips);
  scene.capture = std::move(capture);
  scene.clip_bounds_tree = std::exchange(scene.bounds_tree, std::move(painting_tree));
  scene.clip_tree_pool = walk.take_pool();
  place_native_views(scene, walk.take_painted_views());
  scene.rounded_clip_scene_built = true;
}

}  // namespace

void RoundedClipScene::build(Scene& scene) {
  if (!scene.rounded_clips.empty() && !scene.rounded_clip_scene_built) split(scene);
  finish(scene, scene.sort_scratch, scene.spare_kind_vectors);
}

}  // namespace brix
