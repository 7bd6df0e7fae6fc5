#include "framework/fast/layers/work_history.h"

#include <algorithm>

namespace brix {

void LayerWorkHistory::record(uint64_t frame, float cost) {
  if (!last_frame) {
    last_frame = frame;
    return;
  }
  // NaN counts as nothing spent.
  cost = cost > 0 ? std::min(cost, 64.0f) : 0.0f;
  if (frame == *last_frame) {
    if (count > 0) {
      costs[(cursor + kSlots - 1) % kSlots] += cost;
      sum += cost;
    }
    return;
  }
  sum -= costs[cursor];
  costs[cursor] = cost + 0.25f;
  sum += costs[cursor];
  cursor = (cursor + 1) % kSlots;
  count = std::min(count + 1, kSlots);
  last_frame = frame;
}

void LayerWorkHistory::note_expensive_frame(uint64_t frame) {
  if (expensive_frame == frame) return;
  previous_expensive = expensive_frame;
  expensive_frame = frame;
}

bool LayerWorkHistory::is_busy() const {
  if (expensive_frame && previous_expensive && *expensive_frame - *previous_expensive < 121) return true;
  if (count == kSlots && sum >= 32.0f) return true;
  if (count < 6) return false;
  int above_one = 0;
  float recent = 0;
  for (uint64_t back = 1; back <= 6; ++back) {
    float cost = costs[(cursor + kSlots - back) % kSlots];
    if (cost > 1.0f) ++above_one;
    recent += cost;
  }
  return above_one >= 3 && recent > 6.0f;
}

}  // namespace brix
