#pragma once

#include <memory>

#include "framework/elements/div/scroll_handle.h"
#include "framework/window/scroll_change_notes.h"

namespace brix {

class ElementWindow;

// Whether moving the offset by the shares changes it on some axis, the offset kept within
// minus the maximum to zero; a zero share moves nothing, a NaN one counts as moving.
bool can_scroll(Point<Pixels> offset, float dx, float dy, Size<Pixels> max);

// What a scrolling element's wheel listener captures at paint.
struct WheelScrollTarget {
  uint64_t hitbox = 0;
  std::shared_ptr<ScrollOffsetCell> offset;
  std::shared_ptr<ScrollAxisLockCell> axis_lock;
  Size<Pixels> max_offset;
  Point<Overflow> overflow;
  bool restrict_scroll_to_axis = false;
  bool allow_concurrent_scroll = false;
  float line_height = 0;
  InvalidationNote note;
};

// Registers the listener that moves the element's offset by the wheel events over it, in
// the bubble phase; it never stops the event, so enclosing scrollers take it too.
void listen_for_wheel_scroll(WheelScrollTarget target, ElementWindow& window);

}  // namespace brix
