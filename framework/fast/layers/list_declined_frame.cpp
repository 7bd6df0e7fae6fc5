/*
 * Walks a list's item heights down from its scroll position to find the half-open range of items
 * in view, and stores that range in the layer with the frame number.
 */
#include "framework/fast/layers/list_declined_frame.h"

namespace brix {

void record_declined_list_frame(RetainedLayer& layer, const ListStateData& list, float bounds_height, uint64_t frame,
                                uint64_t composition_counter) {
  LayerPolicyState& policy = layer.policy;
  if (!layer.recorded_paint && policy.last_decision_frame == frame && policy.decision == LayerDecision::PaintDirect) {
    policy.no_promote = composition_counter != policy.composition_counter;
  }
  ListPosition position = list.position();
  uint64_t first = position.item_index;
  // The first item starts above the top edge by the part already scrolled away. If the position is
  // past the last item, nothing is walked and the range stays empty.
  float y = -position.item_offset;
  uint64_t end = first;
  if (first < list.count()) {
    // An item never measured counts a whole viewport, so the walk never runs past what it saw.
    list.entries.for_each_from(first, [&](uint64_t index, const ListEntry& entry) {
      if (y >= bounds_height) return false;
      y += entry.is_measured() ? entry.known_size()->height.value : bounds_height;
      end = index + 1;
      return true;
    });
  }
  layer.visible_record = ListVisibleRecord{frame, first, end};
}

}  // namespace brix
