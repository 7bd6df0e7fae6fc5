#pragma once

#include <vector>

#include "lib/flexbox/style.h"

namespace flexbox {

// A grid item's area as track indices [start, end), counted from the first track of the
// whole grid (implicit tracks before the explicit grid included).
struct GridArea {
  int row_start = 0, row_end = 1;
  int column_start = 0, column_end = 1;
};

struct GridShape {
  int rows = 0, columns = 0;
  // Implicit tracks added before the explicit grid by negative or zero-based lines.
  int rows_before = 0, columns_before = 0;
};

// Places items by their row and column placements and the auto-placement rules of `flow`,
// given the number of explicit rows and columns.
GridShape place_grid_items(const std::vector<const Style*>& items, int explicit_rows,
                           int explicit_columns, GridAutoFlow flow, std::vector<GridArea>& areas);

}  // namespace flexbox
