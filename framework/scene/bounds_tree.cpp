// How the bounds tree is fast
//
// The rule: bounds get one more than the highest order among the bounds inserted before them in
// the frame that strictly overlap them, 1 when none do. Every path below gives that order; each
// only skips work that cannot change it.
//
// Figures: bench/scene_bench, 100,000 primitives a frame, CPU-time medians of 9 repetitions
// pinned to one core, then the median over 3 to 6 runs. The machine was busy with other builds,
// and a case's median moved by up to a half between runs of the same program: ratios near 1
// are noise. "Off" is the time of a build with that path taken out over this one's, the two run
// one after the other.
// - Replay: a frame that repeats the last one takes the last order of an entry whose bounds are
//   the same and that no damage of this frame reaches, and builds no grid; a tree of fewer than
//   64 entries orders a changed frame by scanning them. A repeated frame (InsertAndFinish/
//   100000/1/0, 17.9 ms) takes x0.51 of a moved one (/0/0), x0.40 stacked (/1/1 to /0/1);
//   EmitLayerAtOffset/0 x0.45 of /1. Off: /1/0 x3.5, /1/1 x1.9, EmitLayerAtOffset/0 x1.9.
// - Inline replay: before the frame marks damage, `insert` answers such an entry itself, where
//   the entry lies, without a call or a copy. Off: /1/0 x1.23.
// - Damage cells: damage is kept as 64 rows of 64-cell bits beside its rectangles, so an entry
//   far from every change is replayed without a test against each rectangle. Part of Replay.
// - Early hand-off: a frame that after 64 entries has marked as many damage rectangles as it has
//   entries goes to the grid, instead of scanning every earlier entry for each new one until the
//   budget runs out. Off: moved frames x0.94 to x1.07, noise: the budget caps the scan there.
// - Topmost: bounds that overlap the highest entry so far take its order plus one with no
//   query. Off: FirstFrame x0.78, moved frames x0.90, and 1.2 % fewer instructions in a first
//   frame (cachegrind): here the bounds it answers cost more, as they miss the one-cell path.
// - Cell maxima: a cell whose highest order is at most the answer so far is not looked into, and
//   entries covering a whole cell answer as one number. Off: x0.99 to x1.07, noise.
// - One cell: bounds within one cell, as most of a frame's are, are queried and filed in one
//   visit to it. Off: x0.95 to x1.11, noise.
// - Chunks of four: a cell's partial entries are tested four at a time in lanes, and a chain of
//   chunks whose highest order is at most the answer so far is not read. Off (the chain's
//   highest order): stacked moved frame /0/1 x2.15.
// - Lazy emptying: the grid is emptied only when grid mode next takes over, the damage masks
//   only after a frame marked them, and the damage rows are made with the first mark: a frame
//   replayed throughout writes almost nothing. Part of Replay.

#include "framework/scene/bounds_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace brix {
namespace {

constexpr double kInverseCellSize = 1.0 / 64.0;
constexpr size_t kMaxCells = 256;
constexpr size_t kDamageCells = 64;
// Entries a frame gets before replay is judged by how much of the last frame it repeats.
constexpr size_t kReplayTrial = 64;

bool indexable(const SceneBounds& b) {
  return total_order_less(0.0f, b.size.width) && total_order_less(0.0f, b.size.height) && !std::isnan(b.origin.x) &&
         !std::isnan(b.origin.y);
}

// The cell holding a coordinate, clamped to [0, count - 1]; NaN falls in cell 0. Scaling by
// 1/64 is exact in single precision as in double, so the float product truncates the same
// way. Clamped without branches (NaN and negatives fail the first test): coordinates fall
// on either side of a grid's edges too irregularly to predict. Clamped, the cell fits an
// int, which converts in one instruction.
size_t cell_index(float coordinate, size_t count) {
  float cell = coordinate * 0.015625f;
  cell = cell > 0.0f ? cell : 0.0f;
  float last = static_cast<float>(static_cast<int32_t>(count - 1));
  cell = cell < last ? cell : last;
  return static_cast<size_t>(static_cast<int32_t>(cell));
}

// The far edge of `cells` cells, exact in single precision.
float grid_extent(size_t cells) { return static_cast<float>(static_cast<int32_t>(cells)) * 64.0f; }

// Cells needed to reach a far edge, between 1 and the grid's limit.
size_t cells_to_reach(float far_edge) {
  int64_t needed = base::saturating_cast<int64_t>(std::ceil(static_cast<double>(far_edge) * kInverseCellSize));
  return static_cast<size_t>(std::clamp<int64_t>(needed, 1, kMaxCells));
}

// Cell edges: the outermost ones lie at infinity, so the grid covers the plane.
void set_cell_edges(std::vector<double>& edges, size_t cells) {
  edges.resize(cells + 1);
  edges[0] = -std::numeric_limits<double>::infinity();
  for (size_t i = 1; i < cells; ++i) edges[i] = static_cast<double>(i) * 64.0;
  edges[cells] = std::numeric_limits<double>::infinity();
}

uint64_t column_bits(size_t first, size_t last) {
  uint64_t upto_last = last == 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1;
  return upto_last & ~((uint64_t{1} << first) - 1);
}

}  // namespace

BoundsTree::EdgeKeys BoundsTree::edge_keys(const SceneBounds& b) {
  return {total_order_key(b.origin.x), total_order_key(b.origin.x + b.size.width), total_order_key(b.origin.y),
          total_order_key(b.origin.y + b.size.height)};
}

// The cells are made with the first entry the grid holds: many trees never hold one.
BoundsTree::BoundsTree() = default;

void BoundsTree::clear() {
  cells_stale_ = !cells_.empty();
  partials_.clear();
  unindexed_.clear();
  topmost_.order = kNoOrder;
  entries_.previous = entries_.count;
  entries_.count = 0;
  // Masks are marked only together with a rectangle: no rectangles, no bits to empty.
  if (!damage_.rects.empty()) std::fill(damage_.row_masks.begin(), damage_.row_masks.end(), 0);
  damage_.rects.clear();
  damage_.overflow = false;
  budget_ = kReplayBudget;
  replaying_ = true;
  replaying_undamaged_ = true;
}

uint32_t BoundsTree::insert_in_any_mode(const SceneBounds& bounds) {
  if (replaying_) {
    if (uint32_t order = insert_in_replay_mode(bounds); order != kNoOrder) return order;
  }
  return insert_in_grid_mode(bounds);
}

uint32_t BoundsTree::append(const SceneBounds& bounds, uint32_t order) {
  if (entries_.count == entries_.slots.size()) add_entry_slot();
  entries_.slots[entries_.count++] = {bounds, order};
  return order;
}

void BoundsTree::add_entry_slot() { entries_.slots.emplace_back(); }

uint32_t BoundsTree::highest_overlapping(std::span<const TreeEntry> entries, const SceneBounds& bounds) const {
  // Newest first: what overlaps new bounds was mostly painted just before them, and once it
  // is found, older entries of lower orders are passed over without an overlap test.
  uint32_t highest = 0;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->order > highest && intersects(entry->bounds, bounds)) highest = entry->order;
  }
  return highest;
}

uint32_t BoundsTree::insert_in_grid_mode(const SceneBounds& bounds) {
  if (cells_stale_) {
    std::fill(cells_.begin(), cells_.end(), GridCell{});
    cells_stale_ = false;
  }
  uint32_t order;
  // Nothing inserted so far lies higher than the topmost entry.
  EdgeKeys edges = edge_keys(bounds);
  bool on_top = topmost_.order != kNoOrder && overlaps(topmost_.edges, edges);
  if (!indexable(bounds)) {
    order = on_top ? topmost_.order + 1 : highest_overlapping(current(), bounds) + 1;
    unindexed_.push_back({bounds, order});
  } else {
    GridPlacement placed = placement(bounds, edges);
    const CellRange& range = placed.range;
    float right = bounds.origin.x + bounds.size.width;
    float bottom = bounds.origin.y + bounds.size.height;
    bool grows = right > grid_extent(columns_) || bottom > grid_extent(rows_);
    uint32_t count = on_top || unindexed_.empty() ? kNoOrder : highest_overlapping(unindexed_, bounds);
    if (!on_top && !grows && !cells_.empty() && range.first_column == range.last_column &&
        range.first_row == range.last_row) {
      // Within one cell, as most bounds of a frame lie: the query and the insert share it.
      size_t row = range.first_row, column = range.first_column;
      GridCell& cell = cells_[row * columns_ + column];
      order = query_cell(cell, placed, column, row_overlaps(placed, row), count) + 1;
      insert_in_cell(cell, placed, column, covers_row(placed, row), order);
    } else {
      order = on_top ? topmost_.order + 1 : grid_query(placed, count) + 1;
      if (grows) {
        grow_grid(cells_to_reach(right), cells_to_reach(bottom));
        placed.range = cell_range(bounds);
      }
      grid_insert_indexable(placed, order);
    }
  }
  update_topmost(edges, order);
  return append(bounds, order);
}

uint32_t BoundsTree::insert_in_replay_mode(const SceneBounds& bounds) {
  // Entry i of the last frame is read before this frame's entry i takes its place.
  size_t i = entries_.count;
  bool has_previous = i < entries_.previous;
  const TreeEntry* previous = has_previous ? &entries_.slots[i] : nullptr;
  if (has_previous && previous->bounds == bounds) {
    uint32_t previous_order = previous->order;
    if (damage_.rects.empty() || !damage_may_touch(bounds)) return append(bounds, previous_order);
    if (budget_ < damage_.rects.size()) {
      leave_replay_mode();
      return kNoOrder;
    }
    budget_ -= damage_.rects.size();
    bool damaged = std::any_of(damage_.rects.begin(), damage_.rects.end(),
                               [&](const SceneBounds& rect) { return intersects(rect, bounds); });
    if (!damaged) return append(bounds, previous_order);
  }
  // A frame that repeats little of the last one (everything moved, say) marks about one
  // damage rectangle per entry: replay would only work out each order by scanning, at a
  // cost that grows with every entry, so the grid takes over well before the budget runs out.
  if (budget_ < i || (i >= kReplayTrial && damage_.rects.size() >= i)) {
    leave_replay_mode();
    return kNoOrder;
  }
  budget_ -= i;
  uint32_t order = highest_overlapping(current(), bounds) + 1;
  if (has_previous && !(previous->bounds == bounds)) {
    mark_damage(previous->bounds);
    mark_damage(bounds);
  } else if (has_previous) {
    if (previous->order != order) mark_damage(bounds);
  } else {
    mark_damage(bounds);
  }
  return append(bounds, order);
}

bool BoundsTree::damage_may_touch(const SceneBounds& bounds) const {
  float right = bounds.origin.x + bounds.size.width;
  float bottom = bounds.origin.y + bounds.size.height;
  if (damage_.overflow || !(bounds.origin.x <= right) || !(bounds.origin.y <= bottom)) return true;
  uint64_t columns = column_bits(cell_index(bounds.origin.x, kDamageCells), cell_index(right, kDamageCells));
  for (size_t row = cell_index(bounds.origin.y, kDamageCells); row <= cell_index(bottom, kDamageCells); ++row) {
    if (damage_.row_masks[row] & columns) return true;
  }
  return false;
}

void BoundsTree::mark_damage(const SceneBounds& bounds) {
  float right = bounds.origin.x + bounds.size.width;
  float bottom = bounds.origin.y + bounds.size.height;
  if (!(right >= bounds.origin.x) || !(bottom >= bounds.origin.y)) {
    // Covers NaN too: such bounds cannot be placed in the masks.
    damage_.overflow = true;
  } else {
    if (damage_.row_masks.empty()) damage_.row_masks.assign(kDamageCells, 0);
    uint64_t columns = column_bits(cell_index(bounds.origin.x, kDamageCells), cell_index(right, kDamageCells));
    for (size_t row = cell_index(bounds.origin.y, kDamageCells); row <= cell_index(bottom, kDamageCells); ++row) {
      damage_.row_masks[row] |= columns;
    }
  }
  damage_.rects.push_back(bounds);
  replaying_undamaged_ = false;
}

void BoundsTree::leave_replay_mode() {
  replaying_ = false;
  replaying_undamaged_ = false;
  if (entries_.count == 0) return;
  size_t columns = columns_, rows = rows_;
  for (const TreeEntry& entry : current()) {
    if (!indexable(entry.bounds)) continue;
    float right = entry.bounds.origin.x + entry.bounds.size.width;
    float bottom = entry.bounds.origin.y + entry.bounds.size.height;
    if (right > grid_extent(columns_) || bottom > grid_extent(rows_)) {
      columns = std::max(columns, cells_to_reach(right));
      rows = std::max(rows, cells_to_reach(bottom));
    }
  }
  columns_ = columns;
  rows_ = rows;
  reset_grid();
  topmost_.order = kNoOrder;
  for (const TreeEntry& entry : current()) {
    grid_insert(entry.bounds, entry.order);
    update_topmost(edge_keys(entry.bounds), entry.order);
  }
}

void BoundsTree::update_topmost(const EdgeKeys& edges, uint32_t order) {
  // On equal orders the older entry stays.
  if (topmost_.order < order) topmost_ = {edges, order};
}

BoundsTree::CellRange BoundsTree::cell_range(const SceneBounds& b) const {
  return {cell_index(b.origin.x, columns_), cell_index(b.origin.x + b.size.width, columns_),
          cell_index(b.origin.y, rows_), cell_index(b.origin.y + b.size.height, rows_)};
}

BoundsTree::GridPlacement BoundsTree::placement(const SceneBounds& b, const EdgeKeys& edges) const {
  return {cell_range(b), edges, b.origin.x, b.origin.y, b.origin.x + b.size.width, b.origin.y + b.size.height};
}

uint32_t BoundsTree::highest_in_chunks(const GridCell& cell, const EdgeKeys& edges, uint32_t count) const {
  using I = ChunkLanes::I;
  using U = ChunkLanes::U;
  const I left = I{} + edges.left, right = I{} + edges.right, top = I{} + edges.top, bottom = I{} + edges.bottom;
  for (uint32_t at = cell.head; at != kNoEntry;) {
    const PartialChunk& chunk = partials_[at];
    if (chunk.chain_max <= count) break;
    I hits = (chunk.left < right) & (left < chunk.right) & (chunk.top < bottom) & (top < chunk.bottom) &
             (chunk.order > U{} + count);
    for (unsigned lanes = static_cast<unsigned>(base::lanes::sign_bits(hits)); lanes != 0; lanes &= lanes - 1) {
      count = std::max(count, chunk.order[std::countr_zero(lanes)]);
    }
    at = chunk.older;
  }
  return count;
}

uint32_t BoundsTree::grid_query(const GridPlacement& placed, uint32_t count) const {
  if (cells_.empty()) return count;
  const CellRange& range = placed.range;
  for (size_t row = range.first_row; row <= range.last_row; ++row) {
    bool overlaps = row_overlaps(placed, row);
    for (size_t column = range.first_column; column <= range.last_column; ++column) {
      count = query_cell(cells_[row * columns_ + column], placed, column, overlaps, count);
    }
  }
  return count;
}

uint32_t BoundsTree::query_cell(const GridCell& cell, const GridPlacement& placed, size_t column, bool row_overlaps,
                                uint32_t count) const {
  if (cell.max_order <= count) return count;
  if (row_overlaps && cell.full_order > count && placed.x < column_edges_[column + 1] &&
      placed.right > column_edges_[column]) {
    count = cell.full_order;
  }
  return highest_in_chunks(cell, placed.edges, count);
}

void BoundsTree::add_partial(GridCell& cell, const EdgeKeys& edges, uint32_t order) {
  if (cell.head == kNoEntry || cell.head_count == kChunkEntries) {
    uint32_t older = cell.head;
    PartialChunk& chunk = partials_.emplace_back();
    chunk.order = ChunkLanes::U{} + kNoOrder;
    chunk.older = older;
    chunk.chain_max = older == kNoEntry ? order : partials_[older].chain_max;
    cell.head = static_cast<uint32_t>(partials_.size() - 1);
    cell.head_count = 0;
  }
  PartialChunk& chunk = partials_[cell.head];
  size_t slot = cell.head_count++;
  chunk.left[slot] = edges.left;
  chunk.right[slot] = edges.right;
  chunk.top[slot] = edges.top;
  chunk.bottom[slot] = edges.bottom;
  chunk.order[slot] = order;
  chunk.chain_max = std::max(chunk.chain_max, order);
}

void BoundsTree::grid_insert(const SceneBounds& bounds, uint32_t order) {
  if (!indexable(bounds)) {
    unindexed_.push_back({bounds, order});
    return;
  }
  grid_insert_indexable(placement(bounds, edge_keys(bounds)), order);
}

void BoundsTree::grid_insert_indexable(const GridPlacement& placed, uint32_t order) {
  if (cells_.empty()) make_cells();
  const CellRange& range = placed.range;
  for (size_t row = range.first_row; row <= range.last_row; ++row) {
    bool covers = covers_row(placed, row);
    for (size_t column = range.first_column; column <= range.last_column; ++column) {
      insert_in_cell(cells_[row * columns_ + column], placed, column, covers, order);
    }
  }
}

void BoundsTree::insert_in_cell(GridCell& cell, const GridPlacement& placed, size_t column, bool covers_row,
                                uint32_t order) {
  cell.max_order = std::max(cell.max_order, order);
  if (covers_row && placed.x <= column_edges_[column] && placed.right >= column_edges_[column + 1]) {
    cell.full_order = std::max(cell.full_order, order);
  } else {
    add_partial(cell, placed.edges, order);
  }
}

void BoundsTree::grow_grid(size_t columns, size_t rows) {
  if (columns <= columns_ && rows <= rows_) return;
  // At least doubling the grow axis: content painted down a long page would otherwise
  // rebuild the grid with every new row of cells. The orders do not depend on the grid's size.
  if (columns > columns_) columns_ = std::max(columns, std::min(2 * columns_, kMaxCells));
  if (rows > rows_) rows_ = std::max(rows, std::min(2 * rows_, kMaxCells));
  reset_grid();
  for (const TreeEntry& entry : current()) grid_insert(entry.bounds, entry.order);
}

void BoundsTree::reset_grid() {
  make_cells();
  partials_.clear();
  unindexed_.clear();
}

void BoundsTree::make_cells() {
  cells_.assign(columns_ * rows_, GridCell{});
  cells_stale_ = false;
  set_cell_edges(column_edges_, columns_);
  set_cell_edges(row_edges_, rows_);
}

}  // namespace brix
