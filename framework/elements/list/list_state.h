#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/app/entity_id.h"
#include "framework/app/read_cells.h"
#include "framework/elements/list/list_entry.h"
#include "framework/geometry/geometry.h"
#include "framework/scheduler/time.h"

namespace brix {

class App;
class ElementWindow;

// Counts the changes of a list, so that what was built from it can tell it changed.
struct ListVersion {
  uint64_t counter = 0;
  // Unique in the process, never an address: a list made where a dropped one lived must not
  // take over that one's retained layer.
  uint64_t identity = next_identity();

  static uint64_t next_identity();
};

enum class ListMeasureMode : uint8_t {
  AllPending = 0,  // every item is to be measured, not yet done
  AllDone = 1,     // every item was measured
  VisibleOnly = 2,
};
enum class ListTailFollow : uint8_t {
  Away = 0,   // on, but away from the end
  AtEnd = 1,  // on and at the end: every layout starts from the end
  Off = 2,
};

using ListScrollListener = base::UniqueFunction<void(const ListScrolled&, ElementWindow&, App&)>;
// Whether the size an item was just measured at is final.
using ListSizeSettled = base::UniqueFunction<bool(uint64_t, App&)>;

// What a list keeps from frame to frame: its entries and scroll position, and what the last
// layout saw.
struct ListStateData {
  ListEntries entries;
  std::shared_ptr<ListVersion> version = std::make_shared<ListVersion>();
  // Bumped whenever the scroll top is set: a retained layer of the list tells by it that the
  // list scrolled.
  VersionCellRef scroll_cell = make_version_cell();
  // Absent: the gravity's default position.
  std::optional<ListPosition> scroll_top;
  ScrollAnchor anchor;  // meaningful while scroll_top is present
  // The last layout met an item whose size was not final, in mid-list or at the end.
  bool unsettled_mid = false;
  bool unsettled_at_end = false;
  ListGravity gravity = ListGravity::Top;
  // How far above and below the viewport items are measured ahead of need.
  float overdraw = 0;
  std::optional<Bounds<Pixels>> last_bounds;
  // Padding plus borders at the last prepaint.
  std::optional<Edges<float>> last_insets;
  // The content height when a scrollbar drag began.
  std::optional<float> drag_content_height;
  // Wheel scrolls wait for the next prepaint after the items were reset.
  bool reset_pending = false;
  ListMeasureMode measure_mode = ListMeasureMode::VisibleOnly;
  ListTailFollow tail_follow = ListTailFollow::Off;
  // A reveal waiting for a running re-measure: the next prepaint carries it out.
  std::optional<uint64_t> deferred_reveal;
  // A re-measure of every item after the content width changed: whether it runs, the item it
  // goes on at, the time it may take per frame, and the items as they were before the change
  // (kept for the frame of the change only).
  bool remeasure_active = false;
  uint64_t remeasure_next = 0;
  Duration remeasure_budget{0, 4'000'000};
  std::optional<ListEntries> remeasure_previous;
  std::optional<ListScrollListener> scroll_listener;
  std::optional<ListSizeSettled> size_settled;

  uint64_t count() const { return entries.count(); }
  float height_before(uint64_t index) const { return entries.summary_before(index).height; }
  float total_height() const { return entries.summary().height; }
  // The scroll top, or (0, 0) under gravity Top and (count, 0) under Bottom.
  ListPosition position() const;
  // How far the position lies below the top of the content.
  float scroll_distance() const {
    ListPosition at = position();
    return height_before(at.item_index) + at.item_offset;
  }
  void bump() { ++version->counter; }
  // The index at which the summed heights pass `y` (reach it, with Left) and the height before.
  std::pair<uint64_t, float> seek_height(float y, sum_tree::Bias bias) const {
    auto [index, before] = entries.seek(entry_height_of, y, bias);
    return {index, before.height};
  }
  // A freshly measured size of the item is final.
  bool settled(uint64_t index, App& app);
  // The entry a fresh measurement of the item leaves: measured when its size is final, else
  // the size as a hint.
  ListEntry measured_entry(uint64_t index, Size<Pixels> size, std::optional<FocusHandle> focus, App& app);
};

// Where a list stands against its end, by what its last prepaint saw.
enum class ListEndState : uint8_t {
  NotAtEnd = 0,
  AtEnd = 1,
  Unknown = 2,  // not laid out yet, holding items of unknown height, or with nothing to scroll
};
ListEndState end_state(const ListStateData& list);

// Moves the scroll top, choosing how it is anchored, and forgets a deferred reveal.
void set_scroll_top(ListStateData& list, std::optional<ListPosition> position);

// Scrolls by a wheel delta (positive y towards the start) from the position the last layout
// showed; tells the scroll listener and notifies the view. The caller holds the borrow.
void handle_wheel_scroll(ListStateData& list, ListPosition shown, float viewport_height, Point<Pixels> delta,
                         EntityId view, ElementWindow& window, App& app);

// The state of a virtualised list, shared between the view that owns it and the list element
// each frame builds: every copy is the same list.
class ListState {
 public:
  ListState(uint64_t item_count, ListGravity gravity, float overdraw);

  // Measures every item, not only the visible ones.
  ListState& enable_measure_all();
  // A new set of items: sizes, the scroll position and a drag are forgotten.
  void reset_items(uint64_t item_count);
  // Items [start, end) become stale, keeping their sizes as hints. With keep_fraction, the
  // scroll-top item keeps its offset as a fraction of its height, else in pixels.
  void remeasure_range(uint64_t start, uint64_t end, bool keep_fraction = false);
  uint64_t entry_count() const;
  // Items [start, end) replaced by `count` new ones; the position follows the items it showed.
  void splice_items(uint64_t start, uint64_t end, uint64_t count);
  // The same with the focus handles of the new items, one per item.
  void splice_items(uint64_t start, uint64_t end, std::vector<std::optional<FocusHandle>> focus_handles);
  ListPosition scroll_position() const;
  void scroll_by_pixels(float distance);
  // Scrolls the item into view: its top to the top when it lies above the position, else its
  // bottom to the viewport's bottom.
  void reveal_item(uint64_t index);
  // Where a measured item at or below the scroll position lies, as the last layout placed it.
  std::optional<Bounds<Pixels>> item_bounds(uint64_t index) const;
  void begin_scrollbar_drag();
  void end_scrollbar_drag();
  // Scrolls to the offset of a scrollbar's thumb (zero or negative y).
  void scroll_from_scrollbar(Point<Pixels> point);
  Size<Pixels> scrollbar_max_offset() const;
  Point<Pixels> scrollbar_offset() const;
  Bounds<Pixels> last_viewport() const;
  // Whether the list is scrolled to its end. What a view builds from the answer holds while
  // the answer does: the view is not built again whenever the list scrolls.
  ListEndState end_state() const;

  void set_scroll_listener(ListScrollListener listener);
  void set_size_settled(ListSizeSettled predicate);
  // Sticks to the end once the list reaches it, until it is scrolled away.
  void set_tail_follow(bool on);

  base::BorrowCell<ListStateData>& cell() const { return *shared_; }
  std::shared_ptr<ListVersion> version() const { return shared_->borrow()->version; }
  bool same_list(const ListState& other) const { return shared_ == other.shared_; }

 private:
  std::shared_ptr<base::BorrowCell<ListStateData>> shared_;
};

}  // namespace brix
