#include "framework/scene/layer_tiles.h"

#include "framework/scene/scene.h"

namespace brix {

PaintState::PaintState(std::unique_ptr<Scene> scene) : scene(std::move(scene)) {}
PaintState::~PaintState() = default;

PaintStateList new_paint_state(Scene scene) { return new_paint_state(std::make_unique<Scene>(std::move(scene))); }

PaintStateList new_paint_state(std::unique_ptr<Scene> scene) {
  auto list = std::make_shared<std::vector<PaintStateEntry>>();
  list->push_back({std::make_shared<PaintState>(std::move(scene)), std::nullopt});
  return list;
}

}  // namespace brix
