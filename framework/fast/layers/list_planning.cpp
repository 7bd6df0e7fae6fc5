/*
 * Answers the questions a list layer asks before it paints: whether kept entries can be reused and
 * at what translation, how far past the viewport to prepare, and which item ranges need painting.
 * Entries hold device pixels while anchors, plans and measured heights are logical, so the
 * functions that compare the two multiply by the scale first. Nothing here changes the items or
 * sets it is given; heights come through a callback that may answer none for an unknown item.
 */
#include "framework/fast/layers/list_planning.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"

namespace brix::list_planning {
namespace {

// A hundredth of a device pixel: closer than this, two positions or heights are the same.
constexpr float kDeviceTolerance = 0.01f;

}  // namespace

std::optional<float> item_height(std::optional<float> measured, const ListItemMap& items, uint64_t index, float scale) {
  if (measured) return measured;
  auto found = items.find(index);
  if (found == items.end()) return std::nullopt;
  // The kept height is in device pixels; at scale 2 an entry 30 tall answers 15.
  return found->second.device_rect.size.height / scale;
}

// Walks the entries in index order, so the lowest changed index is answered. An item without a
// measured height counts as unchanged, and the comparison is made in device pixels.
std::optional<uint64_t> find_height_change(const ListItemMap& items, ItemHeight& measured_height, float scale) {
  for (const auto& [index, entry] : items) {
    std::optional<float> height = measured_height(index);
    if (height && std::fabs(*height * scale - entry.device_rect.size.height) >= kDeviceTolerance) return index;
  }
  return std::nullopt;
}

std::optional<Point<float>> kept_translation(const ListItemMap& items, const ListAnchor& anchor, uint64_t item_count,
                                             ItemHeight& measured_height, float scale) {
  auto found = items.find(anchor.index);
  if (found == items.end()) return std::nullopt;
  // How far the anchor's item must move from where its entry was drawn: an anchor at 68.5 with
  // scale 2 and an entry at 100 gives 37.
  float dx = anchor.origin.x.value * scale - found->second.device_rect.origin.x;
  float dy = anchor.origin.y.value * scale - found->second.device_rect.origin.y;
  // Entries are pixels already drawn: they move only by whole device pixels.
  if (std::fabs(dx - std::round(dx)) >= kDeviceTolerance || std::fabs(dy - std::round(dy)) >= kDeviceTolerance) {
    return std::nullopt;
  }
  if (find_height_change(items, measured_height, scale)) return std::nullopt;
  // The last entry has the largest index; if the list no longer reaches it, the entries stand for
  // items that are gone.
  if (!items.empty() && items.rbegin()->first >= item_count) return std::nullopt;
  // Rounding drops the remainder of less than a hundredth that the check above let through.
  return Point<float>{std::round(dx), std::round(dy)};
}

ScrollDirection scroll_direction(std::optional<Point<float>> previous, Point<float> now) {
  // Only vertical movement counts; a purely horizontal one is Still, and so is a first frame with
  // no earlier translation.
  if (!previous || previous->y == now.y) return ScrollDirection::Still;
  return now.y < previous->y ? ScrollDirection::Up : ScrollDirection::Down;
}

ExtensionBudgets extension_budgets(bool keep, ScrollDirection direction, float viewport_height, float new_height,
                                   float overscan) {
  if (!keep) return {overscan, overscan};
  // For a viewport of 200 with 50 newly in view this leaves 100, split 75 to 25 when the content
  // moves. More new height than three quarters of the viewport gives 0, not a negative budget.
  float budget = std::max(0.0f, 0.75f * viewport_height - new_height);
  switch (direction) {
    case ScrollDirection::Up:
      return {0.75f * budget, 0.25f * budget};
    case ScrollDirection::Down:
      return {0.25f * budget, 0.75f * budget};
    case ScrollDirection::Still:
      break;
  }
  return {0.5f * budget, 0.5f * budget};
}

bool positions_match(const ListItemMap& items, const KeySet& set, KeyRange range, const PlannedPositions& planned,
                     float translation_y, float scale) {
  for (const auto& [index, entry] : items) {
    // Entries outside the range or the set are not checked, so the plan need not hold them.
    if (!range.contains(index) || !set.contains(index)) continue;
    auto plan = planned.find(index);
    if (plan == planned.end()) return false;
    float top = plan->second.top * scale;
    float bottom = (plan->second.top + plan->second.height) * scale;
    if (!std::isfinite(top) || !std::isfinite(bottom)) return false;
    // Compares tops only, in device pixels; the planned height enters just through the check for
    // finite values.
    if (std::fabs(entry.device_rect.origin.y + translation_y - top) >= kDeviceTolerance) return false;
  }
  return true;
}

KeyRange widen_range(const KeySet& set, KeyRange range) {
  if (set.empty()) return range;
  uint64_t outside =
      static_cast<uint64_t>(std::count_if(set.begin(), set.end(), [&](uint64_t key) { return !range.contains(key); }));
  uint64_t length = range.size();
  // A quarter of the length, but at least 1: a range of 40 tolerates 10 keys outside it, a range
  // of 3 or an empty one tolerates 1.
  uint64_t threshold = length == 0 ? 1 : length / 4 + (length < 4 ? 1 : 0);
  if (outside > threshold) return range;
  // The end is exclusive, hence one past the largest key.
  return {std::min(range.start, *set.begin()), std::max(range.end, *set.rbegin() + 1)};
}

// The cursor is the first index not yet settled. For 5 to 12 with 6, 7 and 10 in the set it yields
// {5, 6}, {8, 10} and finally {11, 12}.
std::vector<KeyRange> missing_ranges(KeyRange range, const KeySet& set) {
  std::vector<KeyRange> runs;
  uint64_t cursor = range.start;
  for (auto it = set.lower_bound(range.start); it != set.end() && *it < range.end; ++it) {
    if (*it > cursor) runs.push_back({cursor, *it});
    cursor = *it + 1;
  }
  if (cursor < range.end) runs.push_back({cursor, range.end});
  return runs;
}

std::map<uint64_t, Bounds<Pixels>> collect_item_bounds(std::span<const KeyRange> ranges, float x, float width,
                                                       const PlannedPositions& planned) {
  std::map<uint64_t, Bounds<Pixels>> bounds;
  for (const KeyRange& range : ranges) {
    for (uint64_t index = range.start; index < range.end; ++index) {
      auto plan = planned.find(index);
      if (plan == planned.end()) base::fatal("no entry found for key");
      bounds[index] = {{Pixels(x), Pixels(plan->second.top)}, {Pixels(width), Pixels(plan->second.height)}};
    }
  }
  return bounds;
}

// At most one of the two loops runs; with equal indexes neither does and the offset comes back as
// it was.
std::optional<float> height_between(uint64_t from, uint64_t to, float offset, ItemHeight& height) {
  for (uint64_t index = from; index < to; ++index) {
    std::optional<float> h = height(index);
    if (!h) return std::nullopt;
    offset += *h;
  }
  for (uint64_t index = from; index > to; --index) {
    // Going backward, the item just before the current index is subtracted, so `to` itself is
    // included and `from` is not.
    std::optional<float> h = height(index - 1);
    if (!h) return std::nullopt;
    offset -= *h;
  }
  return offset;
}

}  // namespace brix::list_planning
