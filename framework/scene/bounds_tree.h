#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "base/lanes.h"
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
  // Inlined into every insertion: in a frame that repeats the last one, before anything
  // changed, the entry at the same position gives the order, in a few instructions and
  // without a call.
  [[gnu::always_inline]] uint32_t insert(const SceneBounds& bounds) {
    size_t i = entries_.count;
    if (replaying_undamaged_ && i < entries_.previous && same_bounds(entries_.slots[i].bounds, bounds)) {
      // The last frame's entry becomes this frame's where it lies, with the new bounds' bits
      // (equal bounds may differ in the sign of a zero).
      entries_.slots[i].bounds = bounds;
      entries_.count = i + 1;
      return entries_.slots[i].order;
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
    uint32_t head = kNoEntry;  // newest chunk of the cell's partial entries
    uint32_t head_count = 0;   // entries in that chunk; every older chunk is full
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
  // A cell's partial entries lie together in chunks of four, linked newest first, each edge
  // and the orders in lanes of their own: a query tests a whole chunk in a few vector
  // comparisons instead of chasing one link per entry.
  static constexpr int kChunkEntries = 4;
  using ChunkLanes = base::LaneVectors<kChunkEntries>;
  struct PartialChunk {
    // Left unset: a new chunk is filled where it lies, not zeroed first.
    PartialChunk() {}
    ChunkLanes::I left, right, top, bottom;
    ChunkLanes::U order;  // 0 in a slot not taken yet: no query takes it
    uint32_t chain_max;   // highest order in this chunk and every older one of its cell
    uint32_t older;       // the cell's previous chunk, kNoEntry for its first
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
  // What changed against the previous frame, in bounds and as 64 rows of 64-cell bits. The
  // rows are made with the first bounds marked in them: a tree that never saw damage, as
  // most do, stays small to move.
  struct DamageRecord {
    std::vector<SceneBounds> rects;
    std::vector<uint64_t> row_masks;
    bool overflow = false;
  };

  // Equal in all four floats, as `==` has it (NaN never equal, -0.0 equal to +0.0).
  static bool same_bounds(const SceneBounds& a, const SceneBounds& b) {
    return base::lanes::all(as_lanes(a) == as_lanes(b));
  }
  // The four floats of bounds in one vector: a comparison of all four is then one instruction.
  static base::LaneVectors<4>::F as_lanes(const SceneBounds& bounds) {
    base::LaneVectors<4>::F lanes;
    static_assert(sizeof(lanes) == sizeof(bounds));
    std::memcpy(&lanes, &bounds, sizeof(lanes));
    return lanes;
  }
  uint32_t insert_in_any_mode(const SceneBounds& bounds);
  uint32_t insert_in_grid_mode(const SceneBounds& bounds);
  // The order, or kNoOrder once replay mode has been left and grid mode must answer. A plain
  // word, not an optional: one built in memory from two narrow stores and read back whole
  // waits for every pending store to drain.
  uint32_t insert_in_replay_mode(const SceneBounds& bounds);
  uint32_t append(const SceneBounds& bounds, uint32_t order);
  [[gnu::cold, gnu::noinline]] void add_entry_slot();
  void leave_replay_mode();
  // This frame's entries so far.
  std::span<const TreeEntry> current() const { return {entries_.slots.data(), entries_.count}; }
  uint32_t highest_overlapping(std::span<const TreeEntry> entries, const SceneBounds& bounds) const;
  GridPlacement placement(const SceneBounds& bounds, const EdgeKeys& edges) const;
  uint32_t grid_query(const GridPlacement& placed, uint32_t count) const;
  // One cell's part of the query and of the insert, the row's overlap or cover worked out.
  uint32_t query_cell(const GridCell& cell, const GridPlacement& placed, size_t column, bool row_overlaps,
                      uint32_t count) const;
  void insert_in_cell(GridCell& cell, const GridPlacement& placed, size_t column, bool covers_row, uint32_t order);
  bool row_overlaps(const GridPlacement& placed, size_t row) const {
    return placed.y < row_edges_[row + 1] && placed.bottom > row_edges_[row];
  }
  bool covers_row(const GridPlacement& placed, size_t row) const {
    return placed.y <= row_edges_[row] && placed.bottom >= row_edges_[row + 1];
  }
  uint32_t highest_in_chunks(const GridCell& cell, const EdgeKeys& edges, uint32_t count) const;
  void add_partial(GridCell& cell, const EdgeKeys& edges, uint32_t order);
  void grid_insert(const SceneBounds& bounds, uint32_t order);
  void grid_insert_indexable(const GridPlacement& placed, uint32_t order);
  // Grows the grid to (columns, rows) when that is larger, inserting every entry again.
  void grow_grid(size_t columns, size_t rows);
  void reset_grid();
  void make_cells();
  CellRange cell_range(const SceneBounds& bounds) const;
  bool damage_may_touch(const SceneBounds& bounds) const;
  void mark_damage(const SceneBounds& bounds);
  void update_topmost(const EdgeKeys& edges, uint32_t order);

  std::vector<GridCell> cells_;
  size_t columns_ = 1;
  size_t rows_ = 1;
  // Cell i of a row or column spans [edges[i], edges[i + 1]), made with the cells.
  std::vector<double> column_edges_, row_edges_;
  std::vector<PartialChunk> partials_;
  std::vector<TreeEntry> unindexed_;
  // The entries of this frame and the last in one list: [0, count) are this frame's, in
  // insertion order, and [count, previous) the rest of the last frame's, which this frame's
  // entries overwrite one by one as they come. A frame that repeats the last one thus leaves
  // the list as it is instead of copying every entry into a second list. A moved-from list
  // holds no entries of either frame.
  struct EntryList {
    std::vector<TreeEntry> slots;
    size_t count = 0;
    size_t previous = 0;

    EntryList() = default;
    EntryList(const EntryList&) = default;
    EntryList& operator=(const EntryList&) = default;
    EntryList(EntryList&& other) noexcept
        : slots(std::move(other.slots)),
          count(std::exchange(other.count, 0)),
          previous(std::exchange(other.previous, 0)) {
      other.slots.clear();
    }
    EntryList& operator=(EntryList&& other) noexcept {
      slots = std::move(other.slots);
      other.slots.clear();
      count = std::exchange(other.count, 0);
      previous = std::exchange(other.previous, 0);
      return *this;
    }
  };
  EntryList entries_;
  DamageRecord damage_;
  // The entry of the highest order inserted in grid mode so far; order kNoOrder when none.
  struct Topmost {
    EdgeKeys edges;
    uint32_t order = kNoOrder;
  };
  Topmost topmost_;
  size_t budget_ = kReplayBudget;
  bool replaying_ = false;
  // Replay mode with no damage marked yet: the case `insert` answers inline.
  bool replaying_undamaged_ = false;
  // The cells still hold the last frame's grid: a frame that replays throughout never
  // reads them, so they are emptied only when grid mode next takes over.
  bool cells_stale_ = false;
};

}  // namespace brix
