#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/style/style.h"

namespace element_render {

// One node of the tree: a div with its resting style and its children, or, when `text` is
// set, a text in the text style of the divs around it.
struct DivDescription {
  brix::StyleRefinement style;
  std::vector<DivDescription> children;
  std::optional<std::string> text;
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
