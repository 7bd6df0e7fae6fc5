#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/geometry/geometry.h"

// Which retained layer each scroll state was last prepainted inside. A layer that replays
// moves its content without prepainting it, so the positions a scroll state recorded there
// lag behind; the layer's offset cell holds how far the content moved since, and the
// positions answered for the state add it. One registry per thread: layers live on the
// thread that draws their window.
namespace brix::offset_cell_registry {

// How far a layer's content moved since it was recorded.
using OffsetCell = std::shared_ptr<Point<Pixels>>;

// The scroll state was prepainted inside the layer whose offset cell this is.
void enter(const std::shared_ptr<const void>& scroll_state, OffsetCell cell);
// The scroll state was prepainted outside every layer.
void remove(const void* scroll_state);
// How far the layer the state was last prepainted in moved since; (0, 0) outside layers.
Point<Pixels> translation(const void* scroll_state);
// Drops the entries whose scroll state is gone, after a layer repaint, and starts the next
// generation.
void sweep();
uint64_t generation();
size_t entry_count();

}  // namespace brix::offset_cell_registry
