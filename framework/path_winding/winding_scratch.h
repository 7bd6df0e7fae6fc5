#pragma once

#include <cstdint>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/path_winding/prepared_path.h"

namespace brix {

// A curve's crossing of one tile row: the tiles it touches and its sort key (its smallest x,
// then its index).
struct WindingSpan {
  uint64_t key;
  uint32_t first_tile;
  uint32_t tile_count;
};

struct WindingArea {
  float left;
  float top;
  float right;
  float bottom;
};

// Tiles of one row joined left to right: same winding, same curves.
struct WindingRun {
  uint64_t list_begin;  // range of the run's curve keys in the per-tile lists
  uint64_t list_end;
  uint32_t start;  // first column
  uint32_t end;    // one past the last column
  WindingArea area;
  int32_t winding;
  uint32_t output;  // index of the tile the run was emitted as (or merged into)
};

// The working lists of the winding computation, kept per thread with their capacity so that
// a computation allocates only its result.
struct WindingScratch {
  std::vector<PathCurve> scaled;
  std::vector<WindingSpan> spans;
  std::vector<uint64_t> counts;
  std::vector<int32_t> backdrops;
  std::vector<uint64_t> refs;
  std::vector<WindingRun> runs;
  std::vector<WindingRun> previous_runs;

  void clear();
};

// This thread's scratch; borrowed exclusively for one computation.
base::BorrowCell<WindingScratch>& winding_scratch();

}  // namespace brix
