/*
 * Plans one frame of a scrolling list's layer in two passes. The first walks outward from the
 * anchor item, placing items until the viewport is filled and then further while a height budget
 * lasts. The second settles which recorded entries survive and which index ranges are painted
 * again, and it may still give up the keeping that the first pass allowed. Neither holds state
 * between calls, so the walk given to the second must come from the same frame and entries.
 */
#include "framework/fast/layers/list_frame_plan.h"

#include <algorithm>

namespace brix::list_frame_plan {
namespace {

// A layer updated by more additions than this many times its prepared items is rebuilt.
constexpr uint64_t kAdditionsPerPreparedItem = 4;

float bottom_of(const Bounds<Pixels>& b) { return b.origin.y.value + b.size.height.value; }

// Takes items past the visible ones while the budget lasts; an item a kept entry stands for
// costs nothing, and one taller than what is left is taken only when it is built already.
class Extension {
 public:
  Extension(Walk& walk, ItemSizes& sizes, float budget) : walk_(walk), sizes_(sizes), budget_(budget) {}

  // The item's height when it is taken, else none and the walk ends.
  std::optional<float> take(uint64_t index) {
    // A kept item is free even when the budget has run out, so this test comes before the budget
    // check.
    if (walk_.retained_keys.contains(index)) return sizes_.height(index);
    if (budget_ <= 0) return std::nullopt;
    float height = sizes_.height(index);
    // With 26.25 left, a 30-pixel item is refused unless this frame rendered it already. If taken,
    // it leaves -3.75, and the next item that is not kept ends the walk.
    if (budget_ < height && !sizes_.rendered(index)) return std::nullopt;
    budget_ -= height;
    return height;
  }

 private:
  Walk& walk_;
  ItemSizes& sizes_;
  float budget_;
};

}  // namespace

Walk walk_items(const WalkInput& input, ItemSizes& sizes) {
  Walk walk;
  walk.keep = input.keep;
  if (walk.keep) {
    std::optional<Point<float>> translation =
        list_planning::kept_translation(input.items, input.anchor, input.item_count, sizes.measured, input.scale);
    walk.keep = translation.has_value();
    walk.translation = translation.value_or(Point<float>{0, 0});
  }
  if (walk.keep && !input.items.empty()) {
    walk.retained_keys = {input.items.begin()->first, input.items.rbegin()->first + 1};
  }
  list_planning::ScrollDirection direction =
      list_planning::scroll_direction(input.previous_translation, walk.translation);
  float viewport_height = input.viewport.size.height.value;
  // Zero overscan stops both extension loops at once, so a recorded layer that cannot be kept
  // prepares just what fills the viewport. Otherwise the walks may reach two viewport heights past
  // each edge: 200 pixels for a viewport of 100.
  float overscan = !walk.keep && input.has_recorded_paint ? 0.0f : 2 * viewport_height;
  float viewport_top = input.viewport.origin.y.value;
  float viewport_bottom = bottom_of(input.viewport);

  // What comes into view costs the budget: items no kept entry stands for.
  float new_height = 0;
  // The extension goes on from where this loop leaves forward and top. With 20-pixel items and
  // item 2 at -3, items 2 to 7 are placed and top ends at 117.
  uint64_t forward = input.anchor.index;
  float top = input.anchor.origin.y.value;
  for (; top < viewport_bottom && forward < input.item_count; ++forward) {
    float height = sizes.height(forward);
    walk.planned[forward] = {top, height};
    if (!walk.retained_keys.contains(forward)) new_height += height;
    top += height;
  }
  uint64_t backward = input.anchor.index;
  float bottom = input.anchor.origin.y.value;
  // backward is one past the item being placed, so the unsigned index can reach 0 without
  // wrapping.
  for (; bottom > viewport_top && backward > 0; --backward) {
    float height = sizes.height(backward - 1);
    bottom -= height;
    walk.planned[backward - 1] = {bottom, height};
    if (!walk.retained_keys.contains(backward - 1)) new_height += height;
  }

  list_planning::ExtensionBudgets budgets =
      list_planning::extension_budgets(walk.keep, direction, viewport_height, new_height, overscan);
  Extension ahead(walk, sizes, budgets.forward);
  for (; top < viewport_bottom + overscan && forward < input.item_count; ++forward) {
    std::optional<float> height = ahead.take(forward);
    if (!height) break;
    walk.planned[forward] = {top, *height};
    top += *height;
  }
  Extension behind(walk, sizes, budgets.backward);
  for (; bottom > viewport_top - overscan && backward > 0; --backward) {
    std::optional<float> height = behind.take(backward - 1);
    if (!height) break;
    bottom -= *height;
    walk.planned[backward - 1] = {bottom, *height};
  }

  if (!walk.planned.empty()) walk.prepared = {walk.planned.begin()->first, walk.planned.rbegin()->first + 1};
  std::optional<uint64_t> first;
  uint64_t last = 0;
  float bounds_top = input.bounds.origin.y.value;
  float bounds_bottom = bottom_of(input.bounds);
  for (const auto& [index, item] : walk.planned) {
    // Visibility is judged by the list's bounds, while the walks filled the viewport. An item that
    // only touches an edge stays out.
    if (item.top < bounds_bottom && item.top + item.height > bounds_top) {
      if (!first) first = index;
      last = index;
    }
  }
  if (first) walk.visible = {*first, last + 1};
  return walk;
}

PaintPlan plan_paint(const PaintInput& input) {
  const Walk& walk = input.walk;
  PaintPlan plan;
  plan.keep = walk.keep;
  plan.translation = walk.translation;
  plan.prepared = walk.prepared;
  KeySet kept;
  KeySet excluded;
  if (plan.keep) {
    for (uint64_t key : input.reusable) {
      // An item laid out in this frame is painted again even when its entry is reusable. With
      // entries 0 to 9 and items 2 to 7 laid out, 0, 1, 8 and 9 are kept.
      if (std::find(input.laid_out.begin(), input.laid_out.end(), key) == input.laid_out.end()) kept.insert(key);
    }
    // For 12 prepared items, 48 additions still keep the layer and 49 rebuild it.
    if (kAdditionsPerPreparedItem * std::max<uint64_t>(1, plan.prepared.size()) < input.added_since_rebuild) {
      plan.keep = false;
    } else if (!list_planning::positions_match(input.items, kept, plan.prepared, walk.planned, walk.translation.y,
                                               input.scale)) {
      plan.keep = false;
      plan.prepared = walk.visible;
    } else {
      excluded = kept;
    }
  }
  if (!plan.keep) {
    excluded = input.rebuild_next_frame;
    kept.clear();
    plan.translation = {0, 0};
  }
  plan.to_paint = list_planning::missing_ranges(plan.prepared, excluded);
  plan.item_bounds =
      list_planning::collect_item_bounds(plan.to_paint, input.anchor_x, input.content_width, walk.planned);
  plan.retained = plan.keep ? list_planning::widen_range(kept, plan.prepared) : plan.prepared;
  for (uint64_t key : kept) {
    if (plan.retained.contains(key)) plan.kept_keys.push_back(key);
  }
  plan.region = input.viewport;
  // Planned items follow each other downwards, so uniting the viewport with the first and the last
  // covers those between. Items from -43 to 197 around a viewport of 0 to 100 give a height of
  // 240.
  auto unite = [&](const list_planning::PlannedItem& item) {
    float left = std::min(plan.region.origin.x.value, input.anchor_x);
    float top = std::min(plan.region.origin.y.value, item.top);
    float right =
        std::max(plan.region.origin.x.value + plan.region.size.width.value, input.anchor_x + input.content_width);
    float bottom = std::max(bottom_of(plan.region), item.top + item.height);
    plan.region = {{Pixels(left), Pixels(top)}, {Pixels(right - left), Pixels(bottom - top)}};
  };
  if (!walk.planned.empty()) {
    unite(walk.planned.begin()->second);
    unite(walk.planned.rbegin()->second);
  }
  return plan;
}

}  // namespace brix::list_frame_plan
