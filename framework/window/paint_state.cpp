#include "framework/window/paint_state.h"

#include <cmath>

namespace brix {

ContentMask WindowPaintState::content_mask() const {
  if (!content_mask_stack.empty()) return content_mask_stack.back();
  return ContentMask{{{0, 0}, {viewport_size.width.value, viewport_size.height.value}}};
}

float round_half_down(float v) {
  float whole = std::floor(v);
  return v - whole > 0.5f ? whole + 1 : whole;
}

}  // namespace brix
