#pragma once

#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/window/window.h"

namespace brix::testing {

// Whether a layer of the window replayed its recording moved in the frame just drawn.
inline bool a_layer_replayed_moved(Window& window) {
  bool replayed = false;
  WindowLayers& layers = *window.retained().layers;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    replayed = replayed || (layer.last_painted_frame == layers.frame - 1 && layer.translation_since_paint.y != 0);
  });
  return replayed;
}

}  // namespace brix::testing
