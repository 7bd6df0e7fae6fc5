#include "framework/elements/div/scroll_handle.h"

namespace brix {

Point<Pixels> ScrollHandle::offset() const { return *state_->borrow()->offset->borrow(); }
Size<Pixels> ScrollHandle::max_offset() const { return state_->borrow()->max_offset; }
Bounds<Pixels> ScrollHandle::bounds() const { return state_->borrow()->bounds; }

std::optional<Bounds<Pixels>> ScrollHandle::bounds_for_item(size_t index) const {
  auto record = state_->borrow();
  if (index >= record->child_bounds.size()) return std::nullopt;
  return record->child_bounds[index];
}

void ScrollHandle::set_offset(Point<Pixels> offset) const {
  auto record = state_->borrow_mut();
  if (*record->offset->borrow() == offset) return;
  ++record->change_marker;
  *record->offset->borrow_mut() = offset;
}

void ScrollHandle::scroll_to_item(size_t index) const {
  auto record = state_->borrow_mut();
  ++record->change_marker;
  record->pending_scroll = PendingScroll{index, ScrollStrategy::Nearest};
}

}  // namespace brix
