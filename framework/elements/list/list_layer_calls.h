#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "framework/elements/list/list.h"

namespace brix {

// What a list hands the window's retained list layer when it closes its prepaint: the layer
// plans which of its kept items stand for this frame, replays them and prepaints the items
// it prepares beyond the laid-out ones.
struct ListLayerPrepaint {
  ListStateData& list;
  Bounds<Pixels> bounds;
  float content_width = 0;
  ListRenderItem& render_item;
};

// What a list paints: its laid-out items, in order, inside its bounds.
struct ListLayerPaint {
  const ListStateData& list;
  Bounds<Pixels> bounds;
  std::deque<ItemLayout>& items;
};

// The list's identity, which names its retained layer.
inline uint64_t list_identity(const ListStateData& list) { return list.version->identity; }

}  // namespace brix
