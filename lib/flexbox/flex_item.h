#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "lib/flexbox/box_model.h"

namespace flexbox {

// One in-flow child of a flex container, as the algorithm sizes and places it.
struct FlexItem {
  NodeId id;
  const Style* style = nullptr;
  BoxModel box;
  SizeLimits limits;
  Edges<float> margin;  // auto margins count as zero until free space is shared out
  AlignItems align = AlignItems::Stretch;

  // Main axis, border box.
  float base = 0;
  float hypothetical = 0;
  float min_main = 0;
  float max_main = std::numeric_limits<float>::infinity();
  float target = 0;
  float clamped = 0;     // the target held within the limits, while flexing
  float main_least = 0;  // padding and border alone: the item can flex down to these
  bool frozen = false;
  bool definite_base = false;  // the base size came from flex-basis or the size, not content
  // The width a column item was laid out at for its content height, when that layout can serve
  // as its final one (flexing leaves it that tall and nothing inside needs a definite height).
  std::optional<float> content_layout_width;

  // Cross axis, border box.
  std::optional<float> definite_cross;
  float cross = 0;
  bool stretched = false;
  // A row item with a ratio, as tall as its layout for the line made it: its children's
  // percentages resolved against its ratio's height there, and stretched to just that height
  // it keeps that layout.
  std::optional<float> ratio_layout_height;
  float baseline = 0;  // from the border box's top edge
  // A row item without a first line of content takes its baseline from its border box's
  // bottom edge, where stretching puts it.
  bool synthesized_baseline = false;

  float main_offset = 0;
  float cross_offset = 0;  // inside the line
};

// A run of items the container lays side by side along its main axis.
struct FlexLine {
  size_t begin = 0;
  size_t end = 0;
  float cross = 0;
  // The baseline-aligned items of the line as one group: how far their baselines sit from the
  // group's cross-start edge, and how far the group reaches past them.
  float max_ascent = 0;
  float max_descent = 0;
  float offset = 0;  // cross position of the line inside the content box
};

// What one run of the flex algorithm builds up about the container's children.
struct FlexBuffers {
  std::vector<FlexItem> items;
  std::vector<FlexLine> lines;
  std::vector<NodeId> absolutes;

  void clear() {
    items.clear();
    lines.clear();
    absolutes.clear();
  }
};

}  // namespace flexbox
