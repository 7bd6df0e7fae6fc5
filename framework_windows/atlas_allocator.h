#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/geometry/geometry.h"

// A rectangle packer for one atlas texture: rows ("shelves") of tiles of similar height,
// each row a list of used and free spans. Tiles are freed by their id; free neighbours in a
// row merge, and empty rows at the bottom give their height back.
namespace brix_windows {

class AtlasAllocator {
 public:
  struct Allocation {
    uint32_t id;
    brix::Point<int32_t> origin;
  };

  AtlasAllocator(int32_t width, int32_t height);

  // A width x height rectangle, or nothing when it does not fit (or a side is not positive).
  std::optional<Allocation> allocate(int32_t width, int32_t height);
  void deallocate(uint32_t id);
  bool empty() const { return live_ == 0; }

 private:
  struct Span {
    int32_t x;
    int32_t width;
    uint32_t id;  // 0: free
  };
  struct Shelf {
    int32_t y;
    int32_t height;
    int32_t largest_free;
    std::vector<Span> spans;
  };
  struct Slot {
    uint32_t shelf;
    int32_t x;
  };

  std::optional<Allocation> place(uint32_t shelf_index, int32_t width);
  static int32_t shelf_height_for(int32_t height);
  void refresh_largest_free(Shelf& shelf);

  int32_t width_, height_;
  int32_t used_height_ = 0;
  std::vector<Shelf> shelves_;
  std::vector<Slot> slots_;  // by id - 1
  std::vector<uint32_t> free_ids_;
  uint32_t live_ = 0;
};

}  // namespace brix_windows
