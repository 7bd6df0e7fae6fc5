#include "framework_windows/shaders/shadow_coverage_grid.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/no_destructor.h"
#include "framework_windows/shaders/shadow_grid_release.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

using host::gpu::lane_count;
using host::gpu::LaneF;
using host::gpu::LaneU;

// Grids larger than this many cells are not kept: such a shadow covers much of the window and
// is drawn once a frame at most.
constexpr int64_t max_grid_cells = int64_t{1} << 18;
constexpr int grids_per_thread = 4;
constexpr uint32_t empty_cell_bits = ~0u;  // a NaN: matches no lane's coordinate

struct CoverageGrid {
  ShadowLanes params{};
  float blur_radius = -1;  // matches no shadow until the grid is made
  // Cells relative to the shape's centre pixel: column c holds pixel column centre + left + c.
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> row_y;   // the bits of y each row's cells were computed for
  std::vector<uint32_t> x_bits;  // per cell, the bits of x its coverage was computed for
  std::vector<float> coverage;
};

bool same_params(const ShadowLanes& a, const ShadowLanes& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Pixel coordinates this far out are not remembered: their whole numbers would not fit.
constexpr float grid_reach = 1048576.0f;

bool within_grid_reach(float v) { return v >= -grid_reach && v <= grid_reach; }

// The pixel of the shape's centre, which the grid's cells are counted from; false where it lies
// out of reach.
bool centre_pixel(const brix::Shadow& shadow, int32_t& column, int32_t& row) {
  const float x = std::floor(shadow.shape_bounds.origin.x + shadow.shape_bounds.size.width * 0.5f);
  const float y = std::floor(shadow.shape_bounds.origin.y + shadow.shape_bounds.size.height * 0.5f);
  if (!within_grid_reach(x) || !within_grid_reach(y)) return false;
  column = int32_t(x);
  row = int32_t(y);
  return true;
}

// The grids of one thread. Sets outlive the threads that use them: a thread takes one when it
// first draws a blurred shadow and hands it back as it ends, and none is freed, so that a draw
// painted while the process ends, after the thread's own storage is gone, finds no grid rather
// than a destroyed one. What the grids hold is freed on request, sets in use included.
struct GridSet {
  CoverageGrid grids[grids_per_thread];
  int next = 0, last = 0;
};

struct GridSets {
  std::mutex mutex;
  std::vector<GridSet*> spare;
  std::vector<GridSet*> all;
};

GridSets& grid_sets() {
  static base::NoDestructor<GridSets> sets;
  return *sets;
}

// Trivially destructible, so still readable while the thread's other storage is torn down.
thread_local GridSet* thread_set = nullptr;
thread_local bool thread_ended = false;

struct SetReturn {
  ~SetReturn() {
    thread_ended = true;
    if (thread_set == nullptr) return;
    GridSets& sets = grid_sets();
    const std::lock_guard lock(sets.mutex);
    sets.spare.push_back(thread_set);
    thread_set = nullptr;
  }
};

size_t grid_bytes(const CoverageGrid& grid) {
  return grid.row_y.capacity() * sizeof(uint32_t) + grid.x_bits.capacity() * sizeof(uint32_t) +
         grid.coverage.capacity() * sizeof(float);
}

GridSet* grid_set() {
  if (thread_set != nullptr || thread_ended) return thread_set;
  thread_local SetReturn set_return;  // hands the set back as the thread ends
  (void)&set_return;
  GridSets& sets = grid_sets();
  const std::lock_guard lock(sets.mutex);
  if (!sets.spare.empty()) {
    thread_set = sets.spare.back();
    sets.spare.pop_back();
  } else {
    thread_set = new GridSet;
    sets.all.push_back(thread_set);
  }
  return thread_set;
}

// The grid for shadows like this one, made if there is none; none where the shadow is too large
// or out of reach.
CoverageGrid* grid_for(const brix::Shadow& shadow, const ShadowLanes& params, int32_t centre_column,
                       int32_t centre_row) {
  GridSet* set = grid_set();
  if (set == nullptr) return nullptr;
  // Batch after batch asks for the grid of the last one: it is looked at first.
  for (int k = 0; k < grids_per_thread; ++k) {
    const int at = (set->last + k) % grids_per_thread;
    CoverageGrid& grid = set->grids[at];
    if (grid.blur_radius == shadow.blur_radius && same_params(grid.params, params)) {
      set->last = at;
      return grid.width > 0 ? &grid : nullptr;
    }
  }
  set->last = set->next;
  CoverageGrid& grid = set->grids[set->next];
  set->next = (set->next + 1) % grids_per_thread;
  grid.params = params;
  grid.blur_radius = shadow.blur_radius;
  grid.width = grid.height = 0;
  const float x0 = std::floor(shadow.bounds.origin.x), y0 = std::floor(shadow.bounds.origin.y);
  const float x1 = std::ceil(shadow.bounds.origin.x + shadow.bounds.size.width);
  const float y1 = std::ceil(shadow.bounds.origin.y + shadow.bounds.size.height);
  if (!within_grid_reach(x0) || !within_grid_reach(y0) || !within_grid_reach(x1) || !within_grid_reach(y1) || x1 < x0 ||
      y1 < y0) {
    return nullptr;
  }
  if ((double(x1 - x0) + lane_count + 2) * (double(y1 - y0) + 2) > double(max_grid_cells)) return nullptr;
  // A lane batch may start at the last pixel and run a whole batch past it.
  grid.left = int32_t(x0) - centre_column - 1;
  grid.top = int32_t(y0) - centre_row - 1;
  grid.width = int32_t(x1 - x0) + lane_count + 2;
  grid.height = int32_t(y1 - y0) + 2;
  grid.row_y.assign(size_t(grid.height), empty_cell_bits);
  grid.x_bits.assign(size_t(grid.width) * size_t(grid.height), empty_cell_bits);
  grid.coverage.assign(size_t(grid.width) * size_t(grid.height), 0.0f);
  return &grid;
}

}  // namespace

bool ShadowCoverageGrid::find_cells(const brix::Shadow& shadow, const ShadowLanes& params, LaneF x, LaneF y,
                                    int32_t column, int32_t row, uint32_t*& x_bits, float*& remembered) {
  const LaneU y_bits = LaneU(y);
  // NaN coordinates are not remembered: one could carry the bits that mark an empty cell.
  if (!host::gpu::lanes::all((x == x) & (y == y)) || !host::gpu::lanes::all(y_bits == y_bits[0])) return false;
  int32_t centre_column = 0, centre_row = 0;
  if (!centre_pixel(shadow, centre_column, centre_row)) return false;
  CoverageGrid* found = grid_for(shadow, params, centre_column, centre_row);
  if (found == nullptr) return false;
  CoverageGrid& grid = *found;
  const int64_t c = int64_t(column) - centre_column - grid.left;
  const int64_t r = int64_t(row) - centre_row - grid.top;
  if (c < 0 || r < 0 || c + lane_count > grid.width || r >= grid.height) return false;
  const size_t at = size_t(r) * size_t(grid.width) + size_t(c);
  if (grid.row_y[size_t(r)] != y_bits[0]) {
    // The row was computed for another y: none of its cells holds this row's coverage.
    grid.row_y[size_t(r)] = y_bits[0];
    std::fill_n(grid.x_bits.begin() + long(size_t(r) * size_t(grid.width)), grid.width, empty_cell_bits);
  }
  x_bits = grid.x_bits.data() + at;
  remembered = grid.coverage.data() + at;
  return true;
}

size_t release_coverage_grids() {
  GridSets& sets = grid_sets();
  const std::lock_guard lock(sets.mutex);
  size_t released = 0;
  for (GridSet* set : sets.all) {
    for (CoverageGrid& grid : set->grids) {
      released += grid_bytes(grid);
      grid = CoverageGrid{};
    }
    set->next = set->last = 0;
  }
  return released;
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES
