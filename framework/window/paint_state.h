#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/layout/measure_cache.h"
#include "framework/scene/primitives.h"

namespace brix {

// What elements paint against while a window draws: the scale from logical to device pixels
// and the stacks that elements push as they descend. Painters read the tops.
struct WindowPaintState {
  float scale_factor = 1;
  Size<Pixels> viewport_size;
  Pixels default_rem_size{16};
  // A factor elements multiply in for the time of their paint.
  float element_opacity = 1;
  std::vector<ContentMask> content_mask_stack;  // logical pixels
  std::vector<Point<Pixels>> element_offset_stack;
  std::vector<Pixels> rem_size_stack;
  // Never reset: hitbox ids are unique for the window's life.
  uint64_t next_hitbox_id = 0;
  std::vector<LayoutId> child_layout_ids;  // scratch of layout requests
  // Styled boxes the content mask hides build no primitives (off only to show that this
  // changes nothing in the picture).
  bool skip_masked_out_boxes = true;

  // The top of the content-mask stack, else the whole viewport from (0, 0).
  ContentMask content_mask() const;
  Pixels rem_size() const { return rem_size_stack.empty() ? default_rem_size : rem_size_stack.back(); }
  Point<Pixels> element_offset() const {
    return element_offset_stack.empty() ? Point<Pixels>{} : element_offset_stack.back();
  }
};

// Device-pixel rounding of painted geometry, per axis.
// Nearest whole number; an exact half goes down (2.5 → 2, −2.5 → −3).
float round_half_down(float v);

}  // namespace brix
