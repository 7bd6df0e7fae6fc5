#include "lib/flexbox/grid_placement.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace flexbox {

namespace {

// One axis of a placement: definite lines (0-based line indices of the explicit grid, maybe
// negative), or an automatic position with a span.
struct AxisSpan {
  std::optional<int> start;
  int span = 1;
};

int line_index(int16_t line, int explicit_count) {
  return line > 0 ? line - 1 : explicit_count + 1 + line;
}

AxisSpan resolve_axis(const GridPlacement& p, int explicit_count) {
  using K = GridLine::Kind;
  auto is_line = [](const GridLine& l) { return l.kind == K::Line && l.value != 0; };
  auto span_of = [](const GridLine& l) { return l.kind == K::Span ? std::max<int>(l.value, 1) : 1; };
  AxisSpan a;
  if (is_line(p.start) && is_line(p.end)) {
    int s = line_index(p.start.value, explicit_count), e = line_index(p.end.value, explicit_count);
    if (s > e) std::swap(s, e);
    if (s == e) e = s + 1;
    a.start = s;
    a.span = e - s;
  } else if (is_line(p.start)) {
    a.start = line_index(p.start.value, explicit_count);
    a.span = span_of(p.end);
  } else if (is_line(p.end)) {
    int e = line_index(p.end.value, explicit_count);
    a.span = span_of(p.start);
    a.start = e - a.span;
  } else {
    a.span = p.start.kind == K::Span ? span_of(p.start) : span_of(p.end);
  }
  return a;
}

// Which cells of the grid are taken; it grows in both directions as items are placed.
class Occupancy {
 public:
  bool free(int row, int column, int rows, int columns) const {
    if (row < 0 || column < 0) return false;
    for (int r = row; r < row + rows && r < static_cast<int>(cells_.size()); ++r)
      for (int c = column; c < column + columns && c < static_cast<int>(cells_[r].size()); ++c)
        if (cells_[r][c]) return false;
    return true;
  }
  void take(int row, int column, int rows, int columns) {
    if (row + rows > static_cast<int>(cells_.size())) cells_.resize(row + rows);
    for (int r = row; r < row + rows; ++r) {
      if (column + columns > static_cast<int>(cells_[r].size())) cells_[r].resize(column + columns, false);
      for (int c = column; c < column + columns; ++c) cells_[r][c] = true;
    }
  }

 private:
  std::vector<std::vector<bool>> cells_;
};

}  // namespace

GridShape place_grid_items(const std::vector<const Style*>& items, int explicit_rows,
                           int explicit_columns, GridAutoFlow flow, std::vector<GridArea>& areas) {
  // Column flow is row flow with the axes swapped: "rows" below are the axis the cursor walks
  // along last.
  bool by_column = flow == GridAutoFlow::Column || flow == GridAutoFlow::ColumnDense;
  bool dense = flow == GridAutoFlow::RowDense || flow == GridAutoFlow::ColumnDense;
  if (by_column) std::swap(explicit_rows, explicit_columns);
  std::vector<AxisSpan> rows(items.size()), columns(items.size());
  GridShape shape;
  int min_row = 0, min_column = 0;
  int max_row = explicit_rows, max_column = explicit_columns;
  // The widest span among items without a column of their own: the grid has at least that many
  // columns, counting those added before the explicit ones.
  int widest_auto_span = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    rows[i] = resolve_axis(by_column ? items[i]->grid_column : items[i]->grid_row, explicit_rows);
    columns[i] = resolve_axis(by_column ? items[i]->grid_row : items[i]->grid_column, explicit_columns);
    if (rows[i].start) {
      min_row = std::min(min_row, *rows[i].start);
      max_row = std::max(max_row, *rows[i].start + rows[i].span);
    }
    if (columns[i].start) {
      min_column = std::min(min_column, *columns[i].start);
      max_column = std::max(max_column, *columns[i].start + columns[i].span);
    } else {
      widest_auto_span = std::max(widest_auto_span, columns[i].span);
    }
  }
  // Shift so that every index is a track of the whole grid, counted from zero.
  shape.rows_before = -min_row;
  shape.columns_before = -min_column;
  int column_count = std::max(max_column - min_column, widest_auto_span);
  for (size_t i = 0; i < items.size(); ++i) {
    if (rows[i].start) *rows[i].start += shape.rows_before;
    if (columns[i].start) *columns[i].start += shape.columns_before;
  }

  areas.assign(items.size(), GridArea{});
  Occupancy occupancy;
  auto place = [&](size_t i, int row, int column) {
    areas[i] = {row, row + rows[i].span, column, column + columns[i].span};
    occupancy.take(row, column, rows[i].span, columns[i].span);
  };
  // Items fixed on both axes, then items fixed to a row, then the rest with a cursor.
  for (size_t i = 0; i < items.size(); ++i)
    if (rows[i].start && columns[i].start) place(i, *rows[i].start, *columns[i].start);
  std::vector<int> row_cursor;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!rows[i].start || columns[i].start) continue;
    int row = *rows[i].start;
    if (static_cast<int>(row_cursor.size()) <= row) row_cursor.resize(row + 1, 0);
    // Dense packing looks for the first hole from the row's start each time.
    int column = dense ? 0 : row_cursor[row];
    while (!occupancy.free(row, column, rows[i].span, columns[i].span)) ++column;
    place(i, row, column);
    row_cursor[row] = column + columns[i].span;
    // Items locked to a row may add columns to the grid.
    column_count = std::max(column_count, column + columns[i].span);
  }
  int cursor_row = 0, cursor_column = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (rows[i].start) continue;
    int span_r = rows[i].span, span_c = columns[i].span;
    if (dense) cursor_row = cursor_column = 0;
    if (columns[i].start) {
      int column = *columns[i].start;
      if (!dense && column < cursor_column) ++cursor_row;
      cursor_column = column;
      while (!occupancy.free(cursor_row, cursor_column, span_r, span_c)) ++cursor_row;
    } else {
      for (;;) {
        if (cursor_column + span_c > column_count) {
          ++cursor_row;
          cursor_column = 0;
          continue;
        }
        if (occupancy.free(cursor_row, cursor_column, span_r, span_c)) break;
        ++cursor_column;
      }
    }
    place(i, cursor_row, cursor_column);
  }
  // Without explicit tracks on an axis, the grid ends at the last line an item reaches: the
  // implicit tracks between it and the line negative numbers count back from are left out.
  if (explicit_rows == 0) max_row = -shape.rows_before;
  if (explicit_columns == 0) column_count = 0;
  for (const GridArea& area : areas) {
    max_row = std::max(max_row, area.row_end - shape.rows_before);
    if (explicit_columns == 0) column_count = std::max(column_count, area.column_end);
  }
  shape.rows = max_row + shape.rows_before;
  shape.columns = column_count;
  if (by_column) {
    std::swap(shape.rows, shape.columns);
    std::swap(shape.rows_before, shape.columns_before);
    for (GridArea& area : areas) area = {area.column_start, area.column_end, area.row_start, area.row_end};
  }
  return shape;
}

}  // namespace flexbox
