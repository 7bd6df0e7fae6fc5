#pragma once

#include <cstdint>

#include "framework/text_system/line_layout_cache.h"

namespace brix {

// Where the next frame's prepaint output lists stand at one moment. Retained content takes
// one before and one after its prepaint; what lies between is what it added, and the next
// frame replays that range instead of running the content again.
struct PrepaintIndex {
  uint64_t hitboxes = 0;
  uint64_t dispatch_nodes = 0;
  uint64_t accessed_element_states = 0;
  LineLayoutIndex line_layouts;
  friend bool operator==(const PrepaintIndex&, const PrepaintIndex&) = default;
};

// The same for the paint output lists.
struct PaintIndex {
  uint64_t scene_ops = 0;
  uint64_t accessed_element_states = 0;
  uint64_t tab_stops = 0;
  LineLayoutIndex line_layouts;
  friend bool operator==(const PaintIndex&, const PaintIndex&) = default;
};

}  // namespace brix
