#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/app/read_cells.h"
#include "framework/elements/div/scroll_axis_lock.h"
#include "framework/geometry/geometry.h"
#include "framework/style/style.h"

namespace brix {

// A scroll position: zero or negative, the content moved up and left by its magnitude.
using ScrollOffsetCell = base::BorrowCell<Point<Pixels>>;

enum class ScrollStrategy : uint8_t { Nearest = 0, Top = 1 };

// A request to bring a child into view at the next prepaint.
struct PendingScroll {
  size_t child_index = 0;
  ScrollStrategy strategy = ScrollStrategy::Nearest;
};

// The scrolling of one element as the code outside it sees and steers it: what the last
// prepaint found, and requests for the next one.
struct ScrollHandleState {
  std::vector<Bounds<Pixels>> child_bounds;
  std::optional<PendingScroll> pending_scroll;
  std::shared_ptr<ScrollOffsetCell> offset = std::make_shared<ScrollOffsetCell>();
  std::shared_ptr<ScrollAxisLockCell> axis_lock = std::make_shared<ScrollAxisLockCell>();
  // Raised by every change made through the handle and by every prepaint that leaves another
  // offset, range or bounds, so that retained output built on what the handle answered is
  // not reused once it changed.
  VersionCellRef version = make_version_cell();
  Bounds<Pixels> bounds;
  Size<Pixels> max_offset;
  // The offset the last prepaint left, which the wheel may have moved since.
  Point<Pixels> published_offset;
  Point<Overflow> overflow;
  bool scroll_to_bottom = false;
};

// A counted handle on a scroll record, shared by the element that tracks it and its holders.
class ScrollHandle {
 public:
  ScrollHandle() : state_(std::make_shared<base::BorrowCell<ScrollHandleState>>()) {}
  base::BorrowCell<ScrollHandleState>& state() const { return *state_; }
  // The record's identity, which tells scroll sources apart.
  std::shared_ptr<const void> identity() const { return state_; }

  // What the element's last prepaint left: its offset, its range and its bounds (moved with
  // the retained layer it was prepainted in, when that layer replayed since). Each answer
  // counts as a read of the handle's version cell for dependency tracking.
  Point<Pixels> offset() const;
  Size<Pixels> max_offset() const;
  Bounds<Pixels> bounds() const;
  // The child's bounds at the last prepaint, if it had one.
  std::optional<Bounds<Pixels>> bounds_for_item(size_t index) const;
  // Moves the element's content; an equal point changes nothing, another one raises the
  // change marker, so that the views that read the handle render again.
  void set_offset(Point<Pixels> offset) const;
  // Asks the element's next prepaint to bring the child into view.
  void scroll_to_item(size_t index) const;

 private:
  std::shared_ptr<base::BorrowCell<ScrollHandleState>> state_;
};

// What clamping reads of the element and the window.
struct ScrollClampInput {
  const Style& style;
  Bounds<Pixels> bounds;
  Size<Pixels> content_size;
  float scale_factor = 1;
  Pixels rem_size = Pixels(16);
};

// How far the content reaches beyond the padding box, per axis: the offset's range, from
// minus this to zero, rounded to hundredths of a pixel.
Size<Pixels> scroll_max_offset(const ScrollClampInput& input);

// The scroll offset of this frame: carries out the handle's requests, keeps the offset
// within the content's extent beyond the padding box and writes it back to the cell; with a
// handle, records the extent and the bounds on it. Without a cell, (0, 0).
Point<Pixels> clamp_scroll_offset(const std::shared_ptr<ScrollOffsetCell>& offset, const ScrollHandle* handle,
                                  const ScrollClampInput& input);

// The content mask an element's overflow puts on its children: the clipped axes span the
// bounds inside a visible border, the other axis the whole bounds; none when nothing clips.
std::optional<Bounds<Pixels>> overflow_mask(const Style& style, const Bounds<Pixels>& bounds, Pixels rem_size);

}  // namespace brix
