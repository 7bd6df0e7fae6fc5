/*
 * Carries a list's measured sizes across a change of content width, in steps that share the
 * remeasure fields of ListStateData. reconcile_width turns the sizes into hints and parks the old
 * entries in remeasure_previous. rescale_hints takes those entries out again and scales the
 * remaining hints by what the items measured since then show. continue_remeasure then measures
 * items from remeasure_next on until its time budget is spent. It does nothing while
 * remeasure_previous is set, so rescale_hints has to run before the re-measure can start.
 */
#include "framework/elements/list/list_remeasure.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/app/app.h"

namespace brix::list_remeasure {
namespace {

// Keeps count and order, so indices held elsewhere, such as the scroll top's, still name the same
// items in the result.
template <class F>
ListEntries map_entries(const ListEntries& entries, F&& f) {
  std::vector<ListEntry> mapped;
  mapped.reserve(entries.count());
  entries.for_each_from(0, [&](uint64_t index, const ListEntry& entry) {
    mapped.push_back(f(index, entry));
    return true;
  });
  return ListEntries::from_items(std::move(mapped));
}

// The scroll-top item's offset becomes a share of its height, which the item keeps when it is
// measured at the new width.
void anchor_by_fraction(ListStateData& list) {
  if (!list.scroll_top || list.anchor.kind != ScrollAnchorKind::None || list.unsettled_mid || list.unsettled_at_end) {
    return;
  }
  const ListEntry* entry = list.entries.item(list.scroll_top->item_index);
  std::optional<Size<Pixels>> size = entry ? entry->known_size() : std::nullopt;
  // Refusing a height of zero keeps the division below valid. An offset of 30 in an item 60 high
  // becomes the fraction 0.5, which stands for an offset of 60 once the item measures 120.
  if (!size || !(size->height.value > 0)) return;
  list.anchor = {ScrollAnchorKind::Fraction, std::clamp(list.scroll_top->item_offset / size->height.value, 0.0f, 1.0f)};
}

}  // namespace

void reconcile_width(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets) {
  if (list.last_bounds && list.last_insets &&
      list_content_width(*list.last_bounds, *list.last_insets) == list_content_width(bounds, insets)) {
    return;
  }
  if (list.last_bounds && list.measure_mode == ListMeasureMode::AllDone) {
    anchor_by_fraction(list);
    // The old entries must be saved before the mapping replaces them, because rescale_hints
    // compares against their sizes.
    list.remeasure_previous = list.entries;
    list.entries = map_entries(list.entries, [](uint64_t, const ListEntry& entry) {
      return ListEntry::unmeasured(entry.known_size(), entry.focus_handle);
    });
    list.remeasure_active = true;
    // A width change in the middle of a re-measure starts over at item 0, since what was measured
    // so far belongs to the width just left.
    list.remeasure_next = 0;
    return;
  }
  // The sizes measured at another width say nothing of this one.
  list.remeasure_active = false;
  if (list.measure_mode != ListMeasureMode::VisibleOnly) list.measure_mode = ListMeasureMode::AllPending;
  ListEntrySummary summary = list.entries.summary();
  // Nothing is known yet (a new list): nothing to forget.
  if (summary.measured_count == 0 && summary.height == 0 && !summary.has_focus_handles) return;
  list.entries = map_entries(list.entries, [](uint64_t, const ListEntry& entry) {
    return ListEntry::unmeasured(std::nullopt, entry.focus_handle);
  });
}

bool continue_remeasure(ListStateData& list, float width, ListRenderItem& render_item, ElementWindow& window,
                        App& app) {
  // remeasure_range and reset_items move the mode from AllDone to AllPending, which halts this
  // re-measure even while remeasure_active is still set.
  if (list.remeasure_previous || !list.remeasure_active || list.measure_mode != ListMeasureMode::AllDone) {
    return false;
  }
  const BackgroundExecutor& clock = app.background_executor();
  const Instant deadline = clock.now().checked_add(list.remeasure_budget);
  const Size<AvailableSpace> space{AvailableSpace::definite(width), AvailableSpace::min_content()};
  std::vector<MeasuredListEntry> batch;
  uint64_t next = list.remeasure_next;
  list.entries.for_each_from(next, [&](uint64_t index, const ListEntry& entry) {
    // The empty-batch test lets the first item through however slow it is. At 1 ms an item and a 4
    // ms budget, items 0 to 3 are measured and the walk stops with next at 4.
    if (!batch.empty() && clock.now() >= deadline) return false;
    std::optional<FocusHandle> focus = entry.focus_handle;
    Size<Pixels> size = build_list_item(index, space, render_item, window, app).size;
    // New entries gather in rising index order and go into the list only after the walk over its
    // entries has ended.
    batch.push_back({index, list.measured_entry(index, size, std::move(focus), app)});
    next = index + 1;
    return true;
  });
  const bool measured = !batch.empty();
  ListMeasure::remeasure(list, batch);
  list.remeasure_active = next < list.count();
  list.remeasure_next = list.remeasure_active ? next : 0;
  // Items whose size is not final yet are measured by the next measure-all pass.
  if (!list.remeasure_active && list.entries.summary().unmeasured_count > 0) {
    list.measure_mode = ListMeasureMode::AllPending;
  }
  return measured;
}

void rescale_hints(ListStateData& list) {
  // Taken out before any early return, so that continue_remeasure is released even when no hint
  // gets scaled.
  std::optional<ListEntries> previous = std::exchange(list.remeasure_previous, std::nullopt);
  // With another count the indices of old and new entries no longer pair up, so the hints stay as
  // they are.
  if (!previous || previous->count() != list.count()) return;
  std::vector<std::optional<Size<Pixels>>> old_sizes;
  old_sizes.reserve(previous->count());
  previous->for_each_from(0, [&](uint64_t, const ListEntry& entry) {
    old_sizes.push_back(entry.known_size());
    return true;
  });
  float old_sum = 0;
  float new_sum = 0;
  list.entries.for_each_where([](const ListEntrySummary& s) { return s.measured_count > 0; },
                              [&](uint64_t index, const ListEntry& entry) {
                                if (entry.is_measured() && old_sizes[index]) {
                                  old_sum += old_sizes[index]->height.value;
                                  new_sum += entry.known_size()->height.value;
                                }
                                return true;
                              });
  if (!(old_sum > 0 && new_sum > 0)) return;
  // Four items going from 20 to 30 sum to 80 and 120: the ratio 1.5 turns a hint of 20 into 30.
  // Growth from 20 to 120 is held at 4, giving 80.
  const float ratio = std::clamp(new_sum / old_sum, 0.25f, 4.0f);
  if (std::fabs(ratio - 1) < 0.001f) return;
  list.entries = map_entries(list.entries, [&](uint64_t index, const ListEntry& entry) {
    std::optional<Size<Pixels>> hint = entry.known_size();
    // Only a hint still standing for the old size: one a measurement replaced holds.
    if (entry.is_measured() || !hint || hint != old_sizes[index]) return entry;
    hint->height = Pixels(hint->height.value * ratio);
    return ListEntry::unmeasured(hint, entry.focus_handle);
  });
}

}  // namespace brix::list_remeasure
