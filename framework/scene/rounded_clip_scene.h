#pragma once

#include "framework/scene/scene.h"

namespace brix {

// The finish step of a scene. Content painted inside rounded clips moves into sub-scenes,
// each standing in its parent as one polychrome sprite that the renderer draws through the
// clip's shape; then every kind vector is put in draw order.
struct RoundedClipScene {
  // Splits the scene once per painting (when it has rounded clips), then finishes it.
  static void build(Scene& scene);
};

}  // namespace brix
