#include "framework/scene/surface_scenes.h"

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_replay.h"

namespace brix {

base::Result<Scene> scene_for_surface_ranges(const Scene& source, const std::vector<OpRange>& ranges) {
  Scene scene;
  for (const OpRange& range : ranges) {
    base::Result<void> replayed = replay_scene_range(scene, range.start, range.end, source);
    if (!replayed) return std::move(replayed).error();
  }
  RoundedClipScene::build(scene);
  return scene;
}

Scene scene_for_layer_tile(const LayerTileRecord& record, int32_t column, int32_t row) {
  float size = static_cast<float>(record.tile_size);
  float x0 = static_cast<float>(column) * size, y0 = static_cast<float>(row) * size;
  SceneBounds tile{{x0, y0}, {size, size}};
  Scene scene;
  if (record.paint_states) {
    for (const PaintStateEntry& entry : *record.paint_states) {
      if (entry.bounds && !intersects(*entry.bounds, tile)) continue;
      for (const SceneOp& op : entry.state->scene->ops) {
        if (const Primitive* primitive = as_primitive(op)) {
          if (intersects(paint_bounds(*primitive).bounds, tile)) {
            scene.offer_and_insert(translate_primitive(*primitive, -x0, -y0));
          }
        } else if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
          scene.push_layer(translated(push->bounds, -x0, -y0));
        } else if (const RoundedClipOp* clip = std::get_if<RoundedClipOp>(&op)) {
          RoundedClipOp moved = *clip;
          if (moved.action == RoundedClipAction::Open) moved.clip.bounds = translated(moved.clip.bounds, -x0, -y0);
          scene.push_rounded_clip(moved);
        } else {
          scene.pop_layer();
        }
      }
    }
  }
  RoundedClipScene::build(scene);
  return scene;
}

}  // namespace brix
