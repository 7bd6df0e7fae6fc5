#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/elements/img/object_fit.h"
#include "framework/style/style.h"

namespace element_render {

// One node of the tree: a div with its resting style and its children; when `text` is set, a
// text in the text style of the divs around it; when `img` is, an image file fitted into the
// box; when `svg` is, an icon file tinted in `tint`.
struct DivDescription {
  brix::StyleRefinement style;
  std::vector<DivDescription> children;
  std::optional<std::string> text;
  std::optional<std::string> img;
  brix::ObjectFit object_fit = brix::ObjectFit::Fill;
  std::optional<std::string> svg;
  std::optional<brix::Hsla> tint;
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

// Image and icon paths stand relative to `folder`.
base::Result<ElementDescription> read_element_description(const std::string& json, const std::string& folder = ".");

}  // namespace element_render
