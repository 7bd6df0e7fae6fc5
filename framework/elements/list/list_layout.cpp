/*
 * Decides which items a list builds in a frame and where its scroll position settles. layout_items
 * walks a snapshot of the entries: down from the position, up if the viewport is left short,
 * further up through the overdraw, and finally to a focused item it has not met. ItemMeasurer
 * builds and measures items along the way, and the resulting entries form one unbroken run that is
 * written back once. record_scroll_origin turns the settled position into a drawing origin, and
 * remeasure merges a separate batch of entries into the tree.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "framework/elements/list/list.h"
#include "framework/layout/layout_engine.h"

namespace brix {
namespace {

// One pass of a layout: the entries it walks and what it measured.
class ItemMeasurer {
 public:
  // Without a width the items are measured at their max-content width, which is how request_layout
  // learns the widest one.
  ItemMeasurer(ListStateData& list, std::optional<float> width, ListRenderItem& render_item, ElementWindow& window,
               App& app)
      : list_(list),
        space_{width ? AvailableSpace::definite(*width) : AvailableSpace::max_content(), AvailableSpace::min_content()},
        render_item_(render_item),
        window_(window),
        app_(app) {}

  ItemLayout render(uint64_t index) { return build_list_item(index, space_, render_item_, window_, app_); }

  // The entry a measurement leaves: final when the item says so, else only a hint.
  ListEntry entry_for(uint64_t index, Size<Pixels> size, const ListEntry& old, bool& settled) {
    ListEntry entry = list_.measured_entry(index, size, old.focus_handle, app_);
    settled = entry.is_measured();
    return entry;
  }

  bool holds_focus(const ListEntry& entry) const {
    return entry.focus_handle && window_.is_within_focused(entry.focus_handle->id());
  }

 private:
  ListStateData& list_;
  Size<AvailableSpace> space_;
  ListRenderItem& render_item_;
  ElementWindow& window_;
  App& app_;
};

// The scroll-top item was measured again: its offset follows the anchor.
void restore_anchor(ListStateData& list, float height, ListPosition& position) {
  // Taking the anchor out makes it apply once. A pixel anchor is capped at the new height; a
  // fraction of 0.25 on an item now 80 high gives an offset of 20. The caller must have checked
  // that scroll_top is set.
  ScrollAnchor anchor = std::exchange(list.anchor, ScrollAnchor{ScrollAnchorKind::None, 0});
  if (anchor.kind == ScrollAnchorKind::None) return;
  float offset = anchor.kind == ScrollAnchorKind::Pixel ? std::min(anchor.value, height) : anchor.value * height;
  list.scroll_top->item_offset = offset;
  position.item_offset = offset;
}

// The measured run stands for the entries from `run_start` on, one for one: only the part of it
// that differs from them is written, so a frame that learnt nothing new changes nothing.
void replace_changed_entries(ListStateData& list, const ListEntries& snapshot, uint64_t run_start,
                             const std::deque<ListEntry>& measured) {
  // Trims equal entries from both ends: for a run of five from index 4 where only 6 and 7 differ,
  // first becomes 2 and end 4, and two entries are written at index 6.
  size_t first = 0;
  size_t end = measured.size();
  while (first < end && measured[first].same_as(*snapshot.item(run_start + first))) ++first;
  while (end > first && measured[end - 1].same_as(*snapshot.item(run_start + end - 1))) --end;
  if (first == end) return;
  std::vector<ListEntry> changed(measured.begin() + static_cast<ptrdiff_t>(first),
                                 measured.begin() + static_cast<ptrdiff_t>(end));
  list.entries = snapshot.replace(run_start + first, changed);
}

}  // namespace

ListLayout List::layout_items(ListStateData& list, std::optional<float> width, float available_height,
                              const Edges<float>& insets, ListRenderItem& render_item, ElementWindow& window,
                              App& app) {
  // Lookups during the walk use this copy, so indices and old entries stay fixed until the run is
  // written back.
  const ListEntries snapshot = list.entries;
  const uint64_t count = snapshot.count();
  const float viewport = available_height;
  ItemMeasurer measurer(list, width, render_item, window, app);
  ListLayout layout;
  std::deque<ListEntry> measured;
  bool focus_seen = false;

  ListPosition position = list.position();
  // Starting past the last item makes the downward walk empty; the upward fill then builds the
  // last items and finds the real position from the bottom.
  if (list.tail_follow == ListTailFollow::AtEnd || (list.scroll_top && list.unsettled_at_end)) {
    position = {count, 0};
    set_scroll_top(list, position);
  }
  if (position.item_index >= count && list.tail_follow == ListTailFollow::Away) {
    list.tail_follow = ListTailFollow::AtEnd;
  }

  // Down from the position, through the viewport and the overdraw below it.
  float rendered = insets.top;
  bool unsettled = false;
  for (uint64_t index = position.item_index; index < count; ++index) {
    const ListEntry& entry = *snapshot.item(index);
    float visible = rendered - position.item_offset;
    // With a viewport of 100, an overdraw of 50, items 40 high and an offset of 10, the tops lie
    // at -10, 30, 70, 110 and 150: three items are kept, the fourth only needs a size, and the
    // fifth ends the walk.
    if (visible >= viewport + list.overdraw) break;
    Size<Pixels> size;
    bool settled = true;
    ListEntry next;
    if (visible < viewport) {
      ItemLayout item = measurer.render(index);
      size = item.size;
      next = measurer.entry_for(index, size, entry, settled);
      if (index == position.item_index && settled && list.scroll_top) {
        // Also updates the local position, so the tops of the following items are computed from
        // the restored offset.
        restore_anchor(list, size.height.value, position);
      }
      focus_seen = focus_seen || measurer.holds_focus(entry);
      layout.items.push_back(std::move(item));
    } else if (entry.is_measured()) {
      size = *entry.known_size();
      next = entry;
    } else {
      size = measurer.render(index).size;
      next = measurer.entry_for(index, size, entry, settled);
    }
    layout.max_item_width = std::max(layout.max_item_width, size.width.value);
    measured.push_back(std::move(next));
    rendered += size.height.value;
    unsettled = unsettled || !settled;
    // Inside the viewport the walk goes on past an unsettled item, since the space must be filled;
    // in the overdraw it stops there.
    if (!settled && visible >= viewport) break;
  }
  rendered += insets.bottom;

  // Up from the position while the content below it leaves the viewport short.
  uint64_t run_start = position.item_index;
  ListPosition settled_position = position;
  bool unsettled_layout = unsettled;
  // Skipped after an unsettled item, whose height may still change and would move the position for
  // nothing.
  if (!unsettled && rendered - position.item_offset < viewport) {
    size_t filled = 0;
    uint64_t index = position.item_index;
    while (rendered < viewport && index > 0) {
      --index;
      ItemLayout item = measurer.render(index);
      const ListEntry& entry = *snapshot.item(index);
      bool settled;
      measured.push_front(measurer.entry_for(index, item.size, entry, settled));
      unsettled_layout = unsettled_layout || !settled;
      rendered += item.size.height.value;
      focus_seen = focus_seen || measurer.holds_focus(entry);
      layout.items.push_front(std::move(item));
      ++filled;
      // With a real item as the position, the fill is given up at the first unsettled size. From
      // the end it carries on, as there would be nothing else to show.
      if (position.item_index < count && !settled) break;
    }
    if (position.item_index < count && unsettled_layout) {
      // An item above changed its mind about its size: keep the position for now.
      layout.items.erase(layout.items.begin(), layout.items.begin() + static_cast<ptrdiff_t>(filled));
      measured.erase(measured.begin(), measured.begin() + static_cast<ptrdiff_t>(filled));
    } else {
      run_start = index;
      // What exceeds the viewport is hidden above the first item: three items of 40 in a viewport
      // of 100 give 120 and an offset of 20. If the loop did not run, this pulls an offset that is
      // too large back to the end.
      float offset = rendered - viewport;
      if (list.gravity == ListGravity::Bottom) {
        // Content shorter than the viewport sits at its bottom: the offset may be negative.
        set_scroll_top(list, std::nullopt);
        settled_position = {index, offset};
      } else {
        // With top gravity, content shorter than the viewport stays at the top, so 80 in a
        // viewport of 100 gives 0 and not -20.
        settled_position = {index, std::max(0.0f, offset)};
        set_scroll_top(list, settled_position);
      }
    }
  }
  if (list.scroll_top) {
    list.unsettled_mid = position.item_index < count && unsettled_layout;
    // Makes the next layout start from the end again, as long as scroll_top is still set, instead
    // of from a position based on provisional sizes.
    list.unsettled_at_end = position.item_index >= count && unsettled_layout;
  }

  // Above the position, through the overdraw: sizes only.
  if (!unsettled_layout) {
    // The hidden part of the top item counts towards the overdraw: with an overdraw of 50 and an
    // offset of 20, one item of 40 above is enough.
    float lead = settled_position.item_offset;
    while (lead < list.overdraw && run_start > 0) {
      uint64_t index = run_start - 1;
      const ListEntry& entry = *snapshot.item(index);
      bool settled = true;
      Size<Pixels> size;
      if (entry.is_measured()) {
        size = *entry.known_size();
        measured.push_front(entry);
      } else {
        size = measurer.render(index).size;
        measured.push_front(measurer.entry_for(index, size, entry, settled));
      }
      run_start = index;
      lead += size.height.value;
      // The unsettled entry is already in the run, so run_start still matches the run's front when
      // the walk stops.
      if (!settled) break;
    }
  }

  // Must come before the checks below, which sum heights and look for focus handles in the updated
  // entries.
  replace_changed_entries(list, snapshot, run_start, measured);

  if (!unsettled_layout && list.tail_follow == ListTailFollow::Away) {
    Edges<float> last = list.last_insets.value_or(Edges<float>{});
    // The bottom edge of the viewport in content coordinates. One pixel of slack absorbs rounding:
    // with no insets and a total of 500, reaching 499 already counts as the end, and the list
    // follows its tail again.
    float seen_to = viewport + settled_position.item_offset + list.height_before(settled_position.item_index);
    if (seen_to >= last.top + list.total_height() + last.bottom - 1) list.tail_follow = ListTailFollow::AtEnd;
  }

  // A focused item scrolled out of view is still laid out, so that it keeps the keyboard.
  if (!focus_seen) {
    std::optional<uint64_t> focused;
    list.entries.for_each_where([](const ListEntrySummary& s) { return s.has_focus_handles; },
                                [&](uint64_t index, const ListEntry& entry) {
                                  if (!measurer.holds_focus(entry)) return true;
                                  focused = index;
                                  return false;
                                });
    // Appended last whatever its index, so prepaint_items places it after the visible items and
    // does not shift them. The items are therefore not always in index order.
    if (focused) layout.items.push_back(measurer.render(*focused));
  }
  layout.position = settled_position;
  return layout;
}

void List::record_scroll_origin(const ElementWindow& window, const ListStateData& list, ListPosition position,
                                Point<Pixels>& origin) {
  // The distance is snapped as a whole, not the offset alone, so items do not shift by fractions
  // of a device pixel as the top item changes. At scale 2, a distance of 10.3 is 20.6 device
  // pixels, snaps to 21 and becomes 10.5, moving the origin up by another 0.2.
  float distance = list.height_before(position.item_index) + position.item_offset;
  float scale = window.scale_factor();
  float device = distance * scale;
  // Halves round toward zero, as the layout rounds.
  float snapped = std::copysign(std::ceil(std::fabs(device) - 0.5f), device) / scale;
  origin.y = origin.y - Pixels(snapped - distance) - Pixels(position.item_offset);
}

void ListMeasure::remeasure(ListStateData& list, std::span<MeasuredListEntry> batch) {
  if (batch.empty()) return;
  ListEntries rebuilt;
  uint64_t cursor = 0;
  for (MeasuredListEntry& measured : batch) {
    // Copies the untouched entries between two replacements: for indices 2 and 5 in a list of 8,
    // these are 0 to 2 and 3 to 5, ends excluded, and the last slice adds 6 to 8. The order of the
    // batch matters because cursor only moves forward. The entries are moved out of the batch.
    rebuilt = rebuilt.append(list.entries.slice(cursor, measured.index))
                  .append(ListEntries::from_items({std::move(measured.entry)}));
    cursor = measured.index + 1;
  }
  list.entries = rebuilt.append(list.entries.slice(cursor, list.count()));
}

}  // namespace brix
