#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/elements/list/list_entry.h"
#include "framework/style/style.h"

namespace element_render {

struct DivDescription;

// A virtualised list of `count` items, each the `item` div with the height and background of
// its index (the lists repeat), scrolled to `scroll_top` (an item and an offset into it).
struct ListDescription {
  uint64_t count = 0;
  std::vector<float> heights;
  std::vector<brix::Hsla> backgrounds;
  // Each item shows the text "Item <index>".
  bool labels = false;
  std::shared_ptr<DivDescription> item;
  brix::ListGravity gravity = brix::ListGravity::Top;
  float overdraw = 0;
  std::optional<brix::ListPosition> scroll_top;
};

// One node of the tree: a div with its resting style and its children; when `text` is set, a
// text in the text style of the divs around it; when `list` is set, a list in that style.
struct DivDescription {
  brix::StyleRefinement style;
  std::vector<DivDescription> children;
  std::optional<std::string> text;
  std::optional<ListDescription> list;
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
