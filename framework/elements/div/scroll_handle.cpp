#include "framework/elements/div/scroll_handle.h"

#include "framework/elements/div/offset_cell_registry.h"
#include "framework/elements/drawn_bounds.h"

namespace brix {

namespace {
// Each answer of the handle counts as a read of its version for dependency tracking.
base::BorrowCell<ScrollHandleState>::Ref read_handle(const base::BorrowCell<ScrollHandleState>& state) {
  base::BorrowCell<ScrollHandleState>::Ref record = state.borrow();
  CellReadLog::current().record(record->version);
  return record;
}

// Positions recorded inside a layer that has replayed since stand where the layer moved them.
Bounds<Pixels> moved_with_layer(Bounds<Pixels> bounds, const void* state) {
  return moved_by(bounds, offset_cell_registry::translation(state));
}
}  // namespace

Point<Pixels> ScrollHandle::offset() const { return *read_handle(*state_)->offset->borrow(); }
Size<Pixels> ScrollHandle::max_offset() const { return read_handle(*state_)->max_offset; }
Bounds<Pixels> ScrollHandle::bounds() const { return moved_with_layer(read_handle(*state_)->bounds, state_.get()); }

std::optional<Bounds<Pixels>> ScrollHandle::bounds_for_item(size_t index) const {
  auto record = read_handle(*state_);
  if (index >= record->child_bounds.size()) return std::nullopt;
  return moved_with_layer(record->child_bounds[index], state_.get());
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
