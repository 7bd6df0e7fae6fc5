#include "framework/elements/div/scroll_handle.h"

namespace brix {

namespace {
const ScrollHandleState& read(const base::BorrowCell<ScrollHandleState>& state) {
  CellReadLog::current().record(state.borrow()->version);
  return *state.borrow();
}
}  // namespace

Point<Pixels> ScrollHandle::offset() const { return *read(*state_).offset->borrow(); }
Size<Pixels> ScrollHandle::max_offset() const { return read(*state_).max_offset; }
Bounds<Pixels> ScrollHandle::bounds() const { return read(*state_).bounds; }

std::optional<Bounds<Pixels>> ScrollHandle::bounds_for_item(size_t index) const {
  CellReadLog::current().record(state_->borrow()->version);
  auto record = state_->borrow();
  if (index >= record->child_bounds.size()) return std::nullopt;
  return record->child_bounds[index];
}

void ScrollHandle::set_offset(Point<Pixels> offset) const {
  auto record = state_->borrow_mut();
  if (*record->offset->borrow() == offset) return;
  ++record->version->version;
  *record->offset->borrow_mut() = offset;
}

void ScrollHandle::scroll_to_item(size_t index) const {
  auto record = state_->borrow_mut();
  ++record->version->version;
  record->pending_scroll = PendingScroll{index, ScrollStrategy::Nearest};
}

}  // namespace brix
