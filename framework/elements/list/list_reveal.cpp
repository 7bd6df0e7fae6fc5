/*
 * Carries out a postponed reveal by walking up from the item and subtracting heights until the
 * viewport is filled, which gives the new scroll top. Items met without a final size are built and
 * measured on the spot, and their entries are written back in one batch before the list scrolls.
 */
#include "framework/elements/list/list_reveal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brix {

void reveal_deferred_item(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets, float width,
                          ListRenderItem& render_item, ElementWindow& window, App& app) {
  std::optional<uint64_t> index = std::exchange(list.deferred_reveal, std::nullopt);
  if (!index || *index >= list.count()) return;
  const ListPosition top = list.position();
  if (*index <= top.item_index) {
    set_scroll_top(list, ListPosition{*index, 0});
    return;
  }
  const Size<AvailableSpace> space{AvailableSpace::definite(width), AvailableSpace::min_content()};
  std::vector<MeasuredListEntry> measured;  // walking up: highest index first
  float remaining = bounds.size.height.value - (insets.top + insets.bottom);
  ListPosition revealed{*index, 0};
  while (true) {
    const ListEntry& entry = *list.entries.item(revealed.item_index);
    float height;
    if (entry.is_measured()) {
      height = entry.known_size()->height.value;
    } else {
      std::optional<FocusHandle> focus = entry.focus_handle;
      Size<Pixels> size = build_list_item(revealed.item_index, space, render_item, window, app).size;
      measured.push_back({revealed.item_index, list.measured_entry(revealed.item_index, size, std::move(focus), app)});
      height = size.height.value;
    }
    if (height >= remaining) {
      // With items 30 high and 100 to fill, items 8, 7 and 6 leave 10; item 5 covers that, so the
      // top is item 5 at offset 20.
      revealed.item_offset = height - std::max(remaining, 0.0f);
      break;
    }
    if (revealed.item_index == 0) break;
    remaining -= height;
    --revealed.item_index;
  }
  // The walk collected the highest index first; reversing gives rising order, as
  // continue_remeasure also passes it.
  std::reverse(measured.begin(), measured.end());
  ListMeasure::remeasure(list, measured);
  if (std::pair(revealed.item_index, revealed.item_offset) > std::pair(top.item_index, top.item_offset)) {
    set_scroll_top(list, revealed);
  }
}

}  // namespace brix
