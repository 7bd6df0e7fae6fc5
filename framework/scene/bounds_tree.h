#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/scene/bounds_ops.h"

namespace brix {

// Hands out draw orders: bounds get one more than the highest order among the bounds
// inserted earlier in the frame that strictly overlap them, 1 when none do. A frame that
// repeats the previous one reuses its orders (replay mode); otherwise a grid of 64-pixel
// cells with per-cell maxima finds the overlaps.
class BoundsTree {
 public:
  BoundsTree();

  // The per-frame reset: this frame's entries become the previous frame's, replay mode on.
  void clear();
  uint32_t insert(const SceneBounds& bounds) {
    // A frame that repeats the last one, before anything changed: the entry at the same
    // position gives the order, without a call.
    size_t i = entries_.size();
    if (replaying_ && damage_.rects.empty() && i < previous_.size() && previous_[i].bounds == bounds) {
      uint32_t order = previous_[i].order;
      entries_.push_back({bounds, order});
      return order;
    }
    return insert_in_any_mode(bounds);
  }

  size_t columns() const { return columns_; }
  size_t rows() const { return rows_; }
  bool replaying() const { return replaying_; }
  size_t budget() const { return budget_; }

 private:
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  static constexpr uint32_t kNoOrder = 0;  // orders start at 1
  static constexpr size_t kReplayBudget = 32768;

  struct GridCell {
    uint32_t head = kNoEntry;  // newest partial entry of the cell
    uint32_t full_order = 0;   // highest order among entries covering the whole cell
    uint32_t max_order = 0;    // highest order among entries touching the cell
  };
  // The four edges of bounds as total-order keys: an overlap test is then four integer
  // comparisons, and a chain entry's edges are worked out once, not at every query.
  struct EdgeKeys {
    int32_t left, right, top, bottom;
  };
  static EdgeKeys edge_keys(const SceneBounds& bounds);
  // The overlap of `intersects`, on keys.
  static bool overlaps(const EdgeKeys& a, const EdgeKeys& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  struct PartialEntry {
    EdgeKeys edges;
    uint32_t order;
    uint32_t chain_max;  // highest order of this entry and every older one in its chain
    uint32_t next;
  };
  struct TreeEntry {
    SceneBounds bounds;
    uint32_t order;
  };
  struct CellRange {
    size_t first_column, last_column, first_row, last_row;
  };
  // Where indexable bounds lie on the grid, worked out once for the query and the insert.
  struct GridPlacement {
    CellRange range;
    EdgeKeys edges;
    double x, y, right, bottom;
  };
  // What changed against the previous frame, in bounds and as 64 rows of 64-cell bits.
  struct DamageRecord {
    std::vector<SceneBounds> rects;
    uint64_t row_masks[64] = {};
    bool overflow = false;
  };

  uint32_t insert_in_any_mode(const SceneBounds& bounds);
  uint32_t insert_in_grid_mode(const SceneBounds& bounds);
  // The order, or kNoOrder once replay mode has been left and grid mode must answer. A plain
  // word, not an optional: one built in memory from two narrow stores and read back whole
  // waits for every pending store to drain.
  uint32_t insert_in_replay_mode(const SceneBounds& bounds);
  uint32_t append(const SceneBounds& bounds, uint32_t order);
  void leave_replay_mode();
  uint32_t highest_overlapping(const std::vector<TreeEntry>& entries, const SceneBounds& bounds) const;
  GridPlacement placement(const SceneBounds& bounds) const;
  uint32_t grid_query(const GridPlacement& placed, uint32_t count) const;
  void grid_insert(const SceneBounds& bounds, uint32_t order);
  void grid_insert_indexable(const GridPlacement& placed, uint32_t order);
  // Grows the grid to (columns, rows) when that is larger, inserting every entry again.
  void grow_grid(size_t columns, size_t rows);
  void reset_grid();
  CellRange cell_range(const SceneBounds& bounds) const;
  bool damage_may_touch(const SceneBounds& bounds) const;
  void mark_damage(const SceneBounds& bounds);
  void update_topmost(const SceneBounds& bounds, uint32_t order);

  std::vector<GridCell> cells_;
  size_t columns_ = 1;
  size_t rows_ = 1;
  std::vector<PartialEntry> partials_;
  std::vector<TreeEntry> unindexed_;
  std::vector<TreeEntry> entries_;
  std::vector<TreeEntry> previous_;
  DamageRecord damage_;
  std::optional<TreeEntry> topmost_;
  size_t budget_ = kReplayBudget;
  bool replaying_ = false;
};

}  // namespace brix
