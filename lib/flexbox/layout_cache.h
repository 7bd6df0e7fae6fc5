#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "lib/flexbox/geometry.h"

namespace flexbox {

// Adjoining vertical margins of block layout, kept apart until they are resolved: the largest
// positive and the most negative margin.
struct MarginStrut {
  float positive = 0;
  float negative = 0;

  void add(float margin) {
    positive = std::max(positive, margin);
    negative = std::min(negative, margin);
  }
  void add(const MarginStrut& other) {
    positive = std::max(positive, other.positive);
    negative = std::min(negative, other.negative);
  }
  float resolve() const { return positive + negative; }
  friend bool operator==(const MarginStrut&, const MarginStrut&) = default;
};

// What a parent decides before laying out a child. Sizes are border boxes.
struct LayoutInput {
  float width = 0;
  std::optional<float> height;
  // The containing block the node resolves its own percentages against.
  Size<std::optional<float>> containing_block;
  // The node sits in a parent's block flow, where its margins may collapse with its children's.
  bool in_block_flow = false;
  // The height above is the node's used height, but no definite size its children's
  // percentages could resolve against (a flexed item of a column without a definite height).
  bool indefinite_height = false;
  // With `indefinite_height`, the height is still the one a grid sizes its rows in: an item
  // of a wrapping column laid out anew at the width its line stretched it to.
  bool rows_fill_height = false;
  // Size the height from the content alone, as if height, min-height, max-height and aspect
  // ratio were all automatic (a flex item's content size).
  bool content_height = false;
  friend bool operator==(const LayoutInput&, const LayoutInput&) = default;
};

struct LayoutOutput {
  Size<float> size;
  std::optional<float> first_baseline;  // from the border box's top edge
  // Margins of the first and last children that collapse through this box into its parent's
  // flow (block containers in a block flow only).
  MarginStrut top_through;
  MarginStrut bottom_through;
  bool top_collapses = false;      // the first child's top margin joined this box's
  bool bottom_collapses = false;   // the last child's bottom margin joined this box's
  bool collapses_through = false;  // an empty box whose top and bottom margins join
  // Some child resolves a length against this box's height, so the layout for a given height
  // can differ from the one sized by content alone even where the two heights agree.
  bool height_feeds_children = false;
};

// Content-based widths of a content box, without the box's own width, min and max.
struct ContentSizes {
  float min_content = 0;
  float max_content = 0;
};

// One of the two content-based widths. Each is found only when asked for: a text leaf's
// min-content width costs a measurement its max-content width may never need.
enum class ContentWidth : uint8_t { Min, Max };

// What a node's content-based widths are found in: the height of its containing block, which
// its own percentage heights resolve against, and whether its own height is one its content's
// percentages, and the stretch of a row's items, resolve against (a column item's is not
// before it flexes: the height it flexes to replaces it, though a wrapping column still breaks
// its lines at it).
struct ContentBase {
  std::optional<float> containing_height;
  bool own_height = true;
  friend bool operator==(const ContentBase&, const ContentBase&) = default;
};

// Results of one node, valid until the node is marked dirty: its two content-based widths,
// a few sized results, and the input its children were last placed for. Lookups read a small
// header of widths and flags first, so that a miss touches little memory.
struct LayoutCache {
  static constexpr size_t kSizeSlots = 4;
  struct Entry {
    LayoutInput input;
    LayoutOutput output;
  };

  // The input of the node's last sized run, so that placing its children for that same input
  // needs no new run of the algorithm: each child keeps where that run put it.
  struct Recording {
    LayoutInput input;
    uint64_t serial = 0;  // unique in the tree; never 0 once a run began
    bool valid = false;
  };
  // Where the parent's sized run `recording` put this node. Kept in the node rather than in a
  // list of the parent's, so that laying out a fresh tree allocates nothing per container.
  struct Placement {
    uint64_t recording = 0;
    Point<float> location;
    Size<float> size;
    LayoutInput input;
  };

  std::array<float, kSizeSlots> widths{};
  float placed_width = 0;
  uint8_t valid_slots = 0;  // one bit per sized slot
  uint8_t next_slot = 0;
  bool placed_valid = false;
  std::optional<float> min_content;
  std::optional<float> max_content;
  // What the two widths above were found in (percentage heights inside can change them).
  ContentBase content_base;
  std::array<Entry, kSizeSlots> sized;
  Entry placed;
  Recording recording;
  Placement placement;

  const LayoutOutput* find(const LayoutInput& input, bool perform) const {
    if (placed_valid && placed_width == input.width && placed.input == input) return &placed.output;
    // A node sized for the first time, as every node of a new tree is, has nothing to match.
    if (perform || valid_slots == 0) return nullptr;
    for (size_t i = 0; i < kSizeSlots; ++i)
      if ((valid_slots & (1u << i)) && widths[i] == input.width && sized[i].input == input) return &sized[i].output;
    return nullptr;
  }

  void store(const LayoutInput& input, const LayoutOutput& output, bool perform) {
    if (perform) {
      placed = {input, output};
      placed_width = input.width;
      placed_valid = true;
      return;
    }
    sized[next_slot] = {input, output};
    widths[next_slot] = input.width;
    valid_slots |= static_cast<uint8_t>(1u << next_slot);
    next_slot = static_cast<uint8_t>((next_slot + 1) % kSizeSlots);
  }

  void clear() {
    min_content.reset();
    max_content.reset();
    content_base = {};
    valid_slots = 0;
    placed_valid = false;
    recording.valid = false;
    placement.recording = 0;
  }
};

}  // namespace flexbox
