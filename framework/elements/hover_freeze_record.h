#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/elements/mouse_event.h"
#include "framework/window/hitbox.h"

namespace brix {

using HoverListener = base::UniqueFunction<void(bool hovered, ElementWindow&, App&)>;

// How an element's hover listener judges hover: by the window's hover answer, or by the raw
// hit test (the pointer capture, or anywhere under the pointer).
inline constexpr uint8_t kHoverByAnswer = 0;
inline constexpr uint8_t kHoverByHitTest = 1;

// An element with a hover listener as the window's hover freeze keeps it while it is
// hovered: content that scrolls under a resting pointer is not re-hovered, so the freeze
// must tell the element itself once its hover went while nothing moved the pointer. The
// cells are the element's own and shared with it; the hover state identifies the record.
struct HoverFreezeRecord {
  Hitbox hitbox;
  // The hover value the listener heard last.
  std::shared_ptr<base::BorrowCell<bool>> hover_state;
  // The press that waits for its release on the element.
  std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>> pending_press;
  std::shared_ptr<HoverListener> listener;
  uint8_t test_kind = kHoverByAnswer;
};

}  // namespace brix
