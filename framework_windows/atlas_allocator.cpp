#include "framework_windows/atlas_allocator.h"

#include <algorithm>

namespace brix_windows {

AtlasAllocator::AtlasAllocator(int32_t width, int32_t height) : width_(width), height_(height) {}

// Rows come in a few heights so that tiles of nearly the same height share them: steps of 4
// pixels up to 32, of 8 up to 64, of 16 beyond.
int32_t AtlasAllocator::shelf_height_for(int32_t height) {
  const int32_t step = height <= 32 ? 4 : height <= 64 ? 8 : 16;
  return (height + step - 1) / step * step;
}

void AtlasAllocator::refresh_largest_free(Shelf& shelf) {
  shelf.largest_free = 0;
  for (const Span& span : shelf.spans) {
    if (span.id == 0) shelf.largest_free = std::max(shelf.largest_free, span.width);
  }
}

std::optional<AtlasAllocator::Allocation> AtlasAllocator::allocate(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > width_ || height > height_) return std::nullopt;
  const int32_t wanted = std::min(shelf_height_for(height), height_);
  // A row as high as the tile's class, else the lowest higher row that wastes at most half.
  std::optional<uint32_t> best;
  for (uint32_t i = 0; i < shelves_.size(); ++i) {
    const Shelf& shelf = shelves_[i];
    if (shelf.height < height || shelf.largest_free < width) continue;
    if (shelf.height == wanted) {
      best = i;
      break;
    }
    if (shelf.height <= wanted + wanted / 2 && (!best || shelf.height < shelves_[*best].height)) best = i;
  }
  if (!best && used_height_ + wanted <= height_) {
    shelves_.push_back({used_height_, wanted, width_, {{0, width_, 0}}});
    used_height_ += wanted;
    best = uint32_t(shelves_.size() - 1);
  }
  if (!best) {
    // Any row at all, however much it wastes, before giving up.
    for (uint32_t i = 0; i < shelves_.size() && !best; ++i) {
      if (shelves_[i].height >= height && shelves_[i].largest_free >= width) best = i;
    }
  }
  if (!best) return std::nullopt;
  return place(*best, width);
}

std::optional<AtlasAllocator::Allocation> AtlasAllocator::place(uint32_t shelf_index, int32_t width) {
  Shelf& shelf = shelves_[shelf_index];
  auto span = std::find_if(shelf.spans.begin(), shelf.spans.end(),
                           [&](const Span& s) { return s.id == 0 && s.width >= width; });
  uint32_t id;
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    slots_.push_back({});
    id = uint32_t(slots_.size());
  }
  const int32_t x = span->x;
  const bool was_largest = span->width == shelf.largest_free;
  if (span->width > width) {
    const Span rest{x + width, span->width - width, 0};
    span->width = width;
    span->id = id;
    shelf.spans.insert(span + 1, rest);
  } else {
    span->id = id;
  }
  slots_[id - 1] = {shelf_index, x};
  if (was_largest) refresh_largest_free(shelf);
  ++live_;
  return Allocation{id, {x, shelf.y}};
}

void AtlasAllocator::deallocate(uint32_t id) {
  if (id == 0 || id > slots_.size()) return;
  const Slot slot = slots_[id - 1];
  if (slot.shelf >= shelves_.size()) return;
  Shelf& shelf = shelves_[slot.shelf];
  auto span = std::find_if(shelf.spans.begin(), shelf.spans.end(), [&](const Span& s) { return s.x == slot.x; });
  if (span == shelf.spans.end() || span->id != id) return;
  span->id = 0;
  slots_[id - 1] = {uint32_t(-1), 0};
  free_ids_.push_back(id);
  --live_;
  // Merge with free neighbours.
  if (span + 1 != shelf.spans.end() && (span + 1)->id == 0) {
    span->width += (span + 1)->width;
    span = shelf.spans.erase(span + 1) - 1;
  }
  if (span != shelf.spans.begin() && (span - 1)->id == 0) {
    (span - 1)->width += span->width;
    shelf.spans.erase(span);
  }
  refresh_largest_free(shelf);
  // Empty rows at the bottom give their height back.
  while (!shelves_.empty() && shelves_.back().largest_free == width_) {
    used_height_ -= shelves_.back().height;
    shelves_.pop_back();
  }
}

}  // namespace brix_windows
