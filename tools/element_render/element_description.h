#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/style/style.h"

namespace element_render {

// One div of the tree: its resting style and its children.
struct DivDescription {
  brix::StyleRefinement style;
  std::vector<DivDescription> children;
};

// A window of `width` × `height` logical pixels at `scale` device pixels per pixel, whose
// root view is the div tree.
struct ElementDescription {
  float width = 0;
  float height = 0;
  float scale = 1;
  // Clears to transparent black instead of white.
  bool transparent = false;
  DivDescription root;
};

base::Result<ElementDescription> read_element_description(const std::string& json);

}  // namespace element_render
