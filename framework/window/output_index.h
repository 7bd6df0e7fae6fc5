#pragma once

#include <cstdint>

#include "framework/text_system/line_layout_cache.h"

namespace brix {

// Where the next frame's prepaint output lists stand at one moment: nine positions, the
// line layouts counting three (their font generation and two lists). Retained content takes
// one before and one after its prepaint; what lies between is what it added, and the next
// frame replays that range instead of running the content again.
struct PrepaintIndex {
  uint64_t hitboxes = 0;
  uint64_t tooltip_requests = 0;
  uint64_t deferred_draws = 0;
  uint64_t dispatch_nodes = 0;
  uint64_t accessed_element_states = 0;
  LineLayoutIndex line_layouts;
  uint64_t a11y_nodes = 0;
  friend bool operator==(const PrepaintIndex&, const PrepaintIndex&) = default;
};

// The same for the paint output lists: eleven positions.
struct PaintIndex {
  uint64_t window_controls = 0;
  uint64_t a11y_actions = 0;
  uint64_t scene_ops = 0;
  uint64_t mouse_listeners = 0;
  uint64_t input_handlers = 0;
  uint64_t cursor_styles = 0;
  uint64_t accessed_element_states = 0;
  uint64_t tab_stops = 0;
  LineLayoutIndex line_layouts;
  friend bool operator==(const PaintIndex&, const PaintIndex&) = default;
};

// What one piece of retained content added to the lists: from `start` to `end`.
struct PrepaintRange {
  PrepaintIndex start;
  PrepaintIndex end;
};
struct PaintRange {
  PaintIndex start;
  PaintIndex end;
};

// Whether every list grew by exactly its length in `recorded` between `before` and `after`,
// and the font generation stayed: the copy of a recorded range came out whole.
bool copied_whole(const PrepaintRange& recorded, const PrepaintIndex& before, const PrepaintIndex& after);
bool copied_whole(const PaintRange& recorded, const PaintIndex& before, const PaintIndex& after);

// A position recorded against `from`, moved to where `from` now stands at `to`; the font
// generation is `to`'s.
PrepaintIndex moved_index(const PrepaintIndex& value, const PrepaintIndex& from, const PrepaintIndex& to);
PaintIndex moved_index(const PaintIndex& value, const PaintIndex& from, const PaintIndex& to);

}  // namespace brix
