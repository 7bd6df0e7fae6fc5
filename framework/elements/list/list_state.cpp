/*
 * Keeps a list's scroll position and item entries, and answers questions about them. The ListState
 * methods borrow one shared ListStateData and convert between pixel heights and positions, an item
 * index plus an offset into that item. Scrolls go through set_scroll_top, which raises the version
 * of scroll_cell, while reads such as scroll_position log that cell so that their readers depend
 * on it. A scroll made through ListState also queues a state change for the next frame; the wheel
 * handler invalidates the window directly instead.
 */
#include "framework/elements/list/list_state.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/state_changes.h"
#include "framework/elements/element_window.h"

namespace brix {

using sum_tree::Bias;

uint64_t ListVersion::next_identity() {
  // Lists live on the main thread only.
  static uint64_t next = 0;
  return ++next;
}

// Without a scroll top the list rests where its gravity puts it. For bottom gravity that is
// count(), one past the last item, so the index returned need not name an item.
ListPosition ListStateData::position() const {
  if (scroll_top) return *scroll_top;
  return gravity == ListGravity::Top ? ListPosition{} : ListPosition{count(), 0};
}

bool ListStateData::settled(uint64_t index, App& app) { return !size_settled || (*size_settled)(index, app); }

// A size the predicate calls unsettled is stored as a hint: heights can use it, but the item still
// counts as unmeasured. Without a predicate each size is final.
ListEntry ListStateData::measured_entry(uint64_t index, Size<Pixels> size, std::optional<FocusHandle> focus, App& app) {
  return settled(index, app) ? ListEntry::measured(size, std::move(focus))
                             : ListEntry::unmeasured(size, std::move(focus));
}

ListEndState end_state(const ListStateData& list) {
  // An item without even a hint would make the total height too small to judge the end by, so the
  // answer stays Unknown until each item has some size.
  if (!list.last_bounds || list.entries.summary().has_unhinted) return ListEndState::Unknown;
  Edges<float> insets = list.last_insets.value_or(Edges<float>{});
  float max_scroll = insets.top + list.total_height() + insets.bottom - list.last_bounds->size.height.value;
  // Content that fits the viewport has no end to scroll to. With 300 of content in a viewport of
  // 100, the end is reached at a scroll distance of 200.
  if (!(max_scroll > 0)) return ListEndState::Unknown;
  return max_scroll <= list.scroll_distance() ? ListEndState::AtEnd : ListEndState::NotAtEnd;
}

void set_scroll_top(ListStateData& list, std::optional<ListPosition> position) {
  // A new scroll overrides a reveal still waiting for its prepaint.
  list.deferred_reveal.reset();
  ++list.scroll_cell->version;
  if (!position) {
    list.scroll_top.reset();
    return;
  }
  ScrollAnchor anchor{ScrollAnchorKind::None, position->item_offset};
  // An anchor in force is carried over to the new position: Pixel keeps the plain offset, Fraction
  // is worked out again from the new item's height. When that height is unknown or zero, or the
  // index is past the end, the anchor becomes None. The scroll top is tested as well because
  // clearing it above leaves the old anchor in place.
  bool had_anchor = list.scroll_top && list.anchor.kind != ScrollAnchorKind::None;
  if (had_anchor && position->item_index < list.count()) {
    if (list.anchor.kind == ScrollAnchorKind::Pixel || list.unsettled_mid) {
      anchor.kind = ScrollAnchorKind::Pixel;
    } else if (std::optional<Size<Pixels>> size = list.entries.item(position->item_index)->known_size();
               size && size->height.value > 0) {
      anchor = {ScrollAnchorKind::Fraction, std::clamp(position->item_offset / size->height.value, 0.0f, 1.0f)};
    }
  }
  list.scroll_top = position;
  list.anchor = anchor;
  list.unsettled_mid = false;
  list.unsettled_at_end = false;
}

namespace {

// Where the list's content lies past `y` from its top: the item there and the offset into it.
ListPosition position_at_height(const ListStateData& list, float y) {
  auto [index, before] = list.seek_height(y, Bias::Right);
  return {index, y - before};
}

Edges<float> insets_or_zero(const ListStateData& list) { return list.last_insets.value_or(Edges<float>{}); }

float viewport_height(const ListStateData& list) {
  return list.last_bounds ? list.last_bounds->size.height.value : 0.0f;
}

// Scrolls from outside the list's own frame: the layers hear of it when the next frame begins.
void scroll_from_outside(ListStateData& list, std::optional<ListPosition> position) {
  set_scroll_top(list, position);
  StateChangeQueue::current().push({std::nullopt, list.scroll_cell->id});
}

// Each answer of the list counts as a read of its state for dependency tracking.
base::BorrowCell<ListStateData>::Ref read_list(const base::BorrowCell<ListStateData>& cell) {
  base::BorrowCell<ListStateData>::Ref list = cell.borrow();
  CellReadLog::current().record(list->scroll_cell);
  return list;
}

}  // namespace

void handle_wheel_scroll(ListStateData& list, ListPosition shown, float viewport, Point<Pixels> delta, EntityId view,
                         ElementWindow& window, App& app) {
  // Between reset_items and the clearing of reset_pending the wheel is ignored, as the fresh items
  // start without sizes to scroll by.
  if (delta.y.value == 0 || list.reset_pending) return;
  Edges<float> insets = insets_or_zero(list);
  float max = std::max(0.0f, insets.top + list.total_height() + insets.bottom - viewport);
  // The scroll starts from the position the caller passes as shown, not from scroll_top. A
  // positive delta moves towards the start: from 50, a delta of 20 leads to 30.
  float shown_y = list.height_before(shown.item_index) + shown.item_offset;
  float y = std::min(std::max(0.0f, shown_y - delta.y.value), max);
  if (y == max && list.gravity == ListGravity::Bottom) {
    // Dropping the scroll top pins the list to its end: position() then follows count() as items
    // are added.
    set_scroll_top(list, std::nullopt);
  } else {
    set_scroll_top(list, position_at_height(list, y));
  }
  if (delta.y.value > 0 && list.tail_follow == ListTailFollow::AtEnd) list.tail_follow = ListTailFollow::Away;
  // The list's own handler: what was painted from the list is invalidated at once, and the
  // view's notification below is the framework's own.
  window.invalidate_shared_state(list.scroll_cell);
  if (list.scroll_listener) {
    // The range the listener hears is the one shown before this scroll. The item at the
    // viewport's bottom is past the last one when the content ends above it.
    uint64_t last = list.seek_height(shown_y + viewport, Bias::Left).first;
    // The end of the range is exclusive. With items 20 high, shown from 0 in a viewport of 90, the
    // last one is item 4 and the range ends at 5.
    ListScrolled event{shown.item_index, std::min(last + 1, list.count()), list.count(), list.scroll_top.has_value(),
                       list.tail_follow == ListTailFollow::AtEnd};
    // The listener runs from a local, so one that installs another does not destroy itself during
    // its own call. The old one goes back only into an empty slot, which lets the replacement
    // stay.
    ListScrollListener listener = std::move(*list.scroll_listener);
    list.scroll_listener.reset();
    listener(event, window, app);
    if (!list.scroll_listener) list.scroll_listener = std::move(listener);
  }
  app.notify(view);
}

ListState::ListState(uint64_t item_count, ListGravity gravity, float overdraw)
    : shared_(std::make_shared<base::BorrowCell<ListStateData>>()) {
  {
    // The inner scope ends this borrow before splice_items takes its own.
    auto list = shared_->borrow_mut();
    list->gravity = gravity;
    list->overdraw = overdraw;
  }
  splice_items(0, 0, item_count);
}

ListState& ListState::enable_measure_all() {
  shared_->borrow_mut()->measure_mode = ListMeasureMode::AllPending;
  return *this;
}

void ListState::reset_items(uint64_t item_count) {
  uint64_t old_count;
  {
    auto list = shared_->borrow_mut();
    list->bump();
    list->reset_pending = true;
    if (list->measure_mode == ListMeasureMode::AllDone) list->measure_mode = ListMeasureMode::AllPending;
    // Clearing the scroll top here makes the splice below skip its adjustment of the top, and the
    // list falls back to its gravity's end.
    set_scroll_top(*list, std::nullopt);
    list->drag_content_height.reset();
    old_count = list->count();
  }
  splice_items(0, old_count, item_count);
}

void ListState::remeasure_range(uint64_t start, uint64_t end, bool keep_fraction) {
  auto list = shared_->borrow_mut();
  list->bump();
  end = std::min(end, list->count());
  // Only a top item inside the range needs an anchor, since only its height may change under the
  // offset. Pixel keeps the offset itself; Fraction keeps its share, so 15 of 60 becomes 0.25. A
  // top item that has only a hint leaves the present anchor alone.
  if (list->scroll_top && start <= list->scroll_top->item_index && list->scroll_top->item_index < end) {
    float offset = list->scroll_top->item_offset;
    if (!keep_fraction) {
      list->anchor = {ScrollAnchorKind::Pixel, offset};
    } else if (const ListEntry* entry = list->entries.item(list->scroll_top->item_index); entry->is_measured()) {
      float height = entry->known_size()->height.value;
      list->anchor = {ScrollAnchorKind::Fraction, height > 0 ? std::clamp(offset / height, 0.0f, 1.0f) : 0.0f};
    }
  }
  if (start < end) {
    std::vector<ListEntry> stale;
    stale.reserve(end - start);
    list->entries.for_each_from(start, [&](uint64_t index, const ListEntry& entry) {
      if (index >= end) return false;
      // The old size stays as a hint, so heights and the scrollbar do not collapse until the item
      // is measured again.
      stale.push_back(ListEntry::unmeasured(entry.known_size(), entry.focus_handle));
      return true;
    });
    list->entries = list->entries.splice(start, end, std::move(stale));
  }
  if (list->measure_mode == ListMeasureMode::AllDone) list->measure_mode = ListMeasureMode::AllPending;
}

uint64_t ListState::entry_count() const { return read_list(*shared_)->count(); }

void ListState::splice_items(uint64_t start, uint64_t end, uint64_t count) {
  splice_items(start, end, std::vector<std::optional<FocusHandle>>(count));
}

void ListState::splice_items(uint64_t start, uint64_t end, std::vector<std::optional<FocusHandle>> focus_handles) {
  uint64_t count = focus_handles.size();
  std::vector<ListEntry> fresh;
  fresh.reserve(count);
  for (std::optional<FocusHandle>& handle : focus_handles) {
    fresh.push_back(ListEntry::unmeasured(std::nullopt, std::move(handle)));
  }
  auto list = shared_->borrow_mut();
  list->bump();
  list->deferred_reveal.reset();
  // What was read of the items (their count, where they lie) no longer holds.
  ++list->scroll_cell->version;
  // A range given backwards removes nothing.
  end = std::max(start, end);
  list->entries = list->entries.splice(start, end, std::move(fresh));
  if (!list->scroll_top) return;
  ListPosition& top = *list->scroll_top;
  if (start <= top.item_index && list->unsettled_mid) {
    list->unsettled_mid = false;
    list->anchor.kind = ScrollAnchorKind::None;
  }
  // When the top item itself is replaced, the list shows the start of whatever now stands at that
  // place.
  if (start <= top.item_index && top.item_index < end) {
    top = {start, 0};
    list->anchor.kind = ScrollAnchorKind::None;
  } else if (top.item_index >= end) {
    // Keeps the same item on top while its index shifts: with the top at 7, replacing items 2 to 4
    // by one gives 5. An insertion exactly at the top comes this way too, so two items inserted at
    // 7 move the top to 9.
    top.item_index = top.item_index - (end - start) + count;
  }
}

ListPosition ListState::scroll_position() const { return read_list(*shared_)->position(); }

// A positive distance moves towards the end, the opposite of the wheel's delta, so here a negative
// one releases the tail.
void ListState::scroll_by_pixels(float distance) {
  if (distance == 0) return;
  auto list = shared_->borrow_mut();
  ListPosition position = list->position();
  list->bump();
  if (distance < 0 && list->tail_follow == ListTailFollow::AtEnd) list->tail_follow = ListTailFollow::Away;
  float start = list->height_before(position.item_index) + position.item_offset;
  float target = std::max(0.0f, start + distance);
  scroll_from_outside(*list, position_at_height(*list, target));
}

void ListState::reveal_item(uint64_t index) {
  auto list = shared_->borrow_mut();
  list->bump();
  ListPosition position = list->position();
  // During a re-measure the heights below the top are partly hints, so the reveal waits for
  // reveal_deferred_item and the position stays put. An item at or above the top needs no heights
  // and is revealed at once.
  if (list->remeasure_active && index > position.item_index) {
    list->deferred_reveal = index;
    return;
  }
  ListPosition revealed = position;
  if (index <= position.item_index) {
    revealed = {index, 0};
  } else {
    Edges<float> insets = insets_or_zero(*list);
    float bottom = list->height_before(index + 1) + insets.top;
    // The goal is the scroll distance that puts the item's bottom at the viewport's bottom. With
    // items 30 high, a viewport of 100 and no insets, item 8 ends at 270, so the goal is 170: item
    // 5 at offset 20.
    float goal = std::max(0.0f, bottom - viewport_height(*list) + insets.bottom);
    auto [first, before] = list->seek_height(goal, Bias::Left);
    // Only ever forward: an item already wholly in view below the top leaves the list where it
    // is, even when its bottom edge would sit in the top item at a smaller offset.
    ListPosition candidate{first, goal - before};
    if (std::pair(candidate.item_index, candidate.item_offset) > std::pair(position.item_index, position.item_offset)) {
      revealed = candidate;
    }
  }
  scroll_from_outside(*list, revealed);
}

std::optional<Bounds<Pixels>> ListState::item_bounds(uint64_t index) const {
  auto list = read_list(*shared_);
  ListPosition position = list->position();
  if (index < position.item_index) return std::nullopt;
  const ListEntry* entry = list->entries.item(index);
  // A hint is not enough for an answer. An item below the viewport does get bounds, provided it is
  // measured.
  if (!entry || !entry->is_measured()) return std::nullopt;
  // With items 30 high and the top at item 2, offset 10, this is 70, which puts item 3 at 20 below
  // the viewport's origin.
  float scroll_y = list->height_before(position.item_index) + position.item_offset;
  Bounds<Pixels> last = list->last_bounds.value_or(Bounds<Pixels>{});
  Edges<float> insets = insets_or_zero(*list);
  Size<Pixels> size = *entry->known_size();
  return Bounds<Pixels>{
      {last.origin.x + Pixels(insets.left), last.origin.y + Pixels(list->height_before(index) - scroll_y)},
      {last.size.width - Pixels(insets.left + insets.right), size.height}};
}

void ListState::begin_scrollbar_drag() {
  auto list = shared_->borrow_mut();
  list->bump();
  // Freezes the content height for the drag, so that items measured meanwhile do not change the
  // scale the pointer moves on. end_scrollbar_drag or reset_items lifts it.
  list->drag_content_height = list->total_height();
}

void ListState::end_scrollbar_drag() {
  auto list = shared_->borrow_mut();
  list->bump();
  list->drag_content_height.reset();
}

void ListState::scroll_from_scrollbar(Point<Pixels> point) {
  auto list = shared_->borrow_mut();
  if (!list->last_bounds) return;
  Edges<float> insets = insets_or_zero(*list);
  float content = list->drag_content_height.value_or(list->total_height());
  float max = std::max(0.0f, insets.bottom + insets.top + content - viewport_height(*list));
  // Scrollbar offsets are negative going down: a point at -50 means 50 pixels scrolled.
  float y = std::min(std::max(0.0f, -point.y.value), max);
  // With tail following on, landing within one pixel of the end takes up the tail again, which
  // spares the pointer from hitting it exactly. A list that fits its viewport has a max of 0 and
  // is left out.
  if (max > 0 && y >= std::max(0.0f, max - 1) && list->tail_follow != ListTailFollow::Off) {
    list->tail_follow = ListTailFollow::AtEnd;
    scroll_from_outside(*list, ListPosition{list->count(), 0});
    return;
  }
  if (list->tail_follow == ListTailFollow::AtEnd) list->tail_follow = ListTailFollow::Away;
  if (y == max && list->gravity == ListGravity::Bottom) {
    scroll_from_outside(*list, std::nullopt);
  } else {
    scroll_from_outside(*list, position_at_height(*list, y));
  }
}

Size<Pixels> ListState::scrollbar_max_offset() const {
  auto list = read_list(*shared_);
  float content = list->drag_content_height.value_or(list->total_height());
  return {Pixels(0), Pixels(std::max(0.0f, content - viewport_height(*list)))};
}

Point<Pixels> ListState::scrollbar_offset() const {
  auto list = read_list(*shared_);
  // Here position() would give count(), whose height before it is the whole content, one viewport
  // too far. With 300 of content in a viewport of 100 the offset is -200, not -300.
  if (!list->scroll_top && list->gravity == ListGravity::Bottom) {
    float content = list->drag_content_height.value_or(list->total_height());
    return {Pixels(0), Pixels(-std::max(0.0f, content - viewport_height(*list)))};
  }
  ListPosition position = list->position();
  return {Pixels(0), Pixels(-(list->height_before(position.item_index) + position.item_offset))};
}

Bounds<Pixels> ListState::last_viewport() const { return read_list(*shared_)->last_bounds.value_or(Bounds<Pixels>{}); }

ListEndState ListState::end_state() const {
  // Borrowed without read_list, which would log a read of the whole cell and tie the caller to
  // each scroll.
  auto list = shared_->borrow();
  ListEndState state = brix::end_state(*list);
  // The read names the part it reads: the list's layer tells each frame which end state the
  // list is in, and only a different one counts as a change.
  CellReadLog::current().record(list->scroll_cell, static_cast<uint8_t>(state));
  return state;
}

void ListState::set_scroll_listener(ListScrollListener listener) {
  shared_->borrow_mut()->scroll_listener = std::move(listener);
}

void ListState::set_size_settled(ListSizeSettled predicate) {
  // Entries already stored keep their state; the predicate is asked when measured_entry next makes
  // one.
  shared_->borrow_mut()->size_settled = std::move(predicate);
}

void ListState::set_tail_follow(bool on) {
  auto list = shared_->borrow_mut();
  list->bump();
  // Following starts as Away and takes hold once the list is brought to its end. Turning it on
  // again while at the end also goes back to Away.
  list->tail_follow = on ? ListTailFollow::Away : ListTailFollow::Off;
}

}  // namespace brix
