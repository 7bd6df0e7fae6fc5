/*
 * Answers questions about a laid out text: which byte lies at a point, where a byte lies, how long
 * the text is and what its paragraphs' layouts are. The two position queries walk the paragraphs
 * from the top, adding up heights and byte lengths, and then work within one paragraph in the
 * coordinates of its unwrapped line. They need a measured and prepainted text, because they use
 * its bounds; the other two need only a measured one. Asking too early stops the program.
 */
#include "framework/elements/text/text_queries.h"

#include <cmath>
#include <limits>

#include "base/panic.h"
#include "framework/geometry/floats.h"

namespace brix {

namespace {

// The cell's measurement, once measured and, when asked, prepainted.
const TextMeasurement& checked(const TextLayoutState& state, bool prepainted) {
  // The reference returned points into the cell, so callers keep their borrow for as long as they
  // use it.
  if (!state) base::fatal("measurement has not been performed");
  if (prepainted && !state->prepainted) base::fatal("prepaint has not been performed");
  return *state;
}

const ShapedGlyph& boundary_glyph(const LineLayout& layout, const WrapBoundary& boundary) {
  return layout.runs.at(boundary.run_ix).glyphs.at(boundary.glyph_ix);
}

size_t visual_lines(const WrappedLine& line) { return line.layout->wrap_boundaries.size() + 1; }

// The x of the first glyph at or after the byte, the line's width when none is.
float x_at_or_after(const LineLayout& layout, size_t index) {
  for (const ShapedRun& run : layout.runs) {
    for (const ShapedGlyph& glyph : run.glyphs) {
      if (glyph.index >= index) return glyph.position.x.value;
    }
  }
  return layout.width.value;
}

// The glyph under x of the unwrapped line: the last one that starts at or before it.
size_t glyph_index_at(const LineLayout& layout, float x) {
  // Searching from the end makes the first hit the last glyph that starts at or before x.
  for (auto run = layout.runs.rbegin(); run != layout.runs.rend(); ++run) {
    for (auto glyph = run->glyphs.rbegin(); glyph != run->glyphs.rend(); ++glyph) {
      if (glyph->position.x.value <= x) return glyph->index;
    }
  }
  return 0;
}

// The visual line y falls on, counted from the paragraph's top; none above it.
size_t row_at(float y_in_paragraph, Pixels line_height) {
  float row = std::floor(y_in_paragraph / line_height.value);
  // Written as a negation so that a NaN, as from 0 / 0 with a zero line height, also gives row 0.
  if (!(row > 0)) return 0;
  // Converting a float too large for size_t is undefined, so a huge or infinite row is capped
  // first.
  if (row >= static_cast<float>(std::numeric_limits<size_t>::max())) return std::numeric_limits<size_t>::max();
  return static_cast<size_t>(row);
}

// The row must be one the paragraph has, as the boundaries are indexed unchecked. With "aaa bbbbb"
// broken before the first b, at 6 px a glyph, row 1 starts at byte 4 and x 24; x = 10 becomes 34
// on the unwrapped line and falls on the glyph at 30, byte 5.
PositionIndex index_in_paragraph(const WrappedLineLayout& paragraph, float x, size_t row) {
  const LineLayout& layout = *paragraph.unwrapped_layout;
  const std::vector<WrapBoundary>& boundaries = paragraph.wrap_boundaries;
  size_t start_index = 0;
  float start_x = 0;
  if (row > 0) {
    const ShapedGlyph& glyph = boundary_glyph(layout, boundaries[row - 1]);
    start_index = glyph.index;
    start_x = glyph.position.x.value;
  }
  size_t end_index = layout.len;
  float end_x = layout.width.value;
  if (row < boundaries.size()) {
    const ShapedGlyph& glyph = boundary_glyph(layout, boundaries[row]);
    end_index = glyph.index;
    end_x = glyph.position.x.value;
  }
  float d = x + start_x;
  if (total_order_less(d, start_x)) return {false, start_index};
  // Right of the row's text the answer is the index where the row ends, flagged as not on a glyph.
  if (!total_order_less(d, end_x) || !total_order_less(d, layout.width.value)) return {false, end_index};
  return {true, glyph_index_at(layout, d)};
}

}  // namespace

PositionIndex index_for_position(const TextLayout& layout, Point<Pixels> position) {
  auto state = layout->borrow();
  const TextMeasurement& text = checked(*state, true);
  const Point<Pixels> origin = text.bounds.origin;
  const float y = position.y.value;
  if (total_order_less(y, origin.y.value)) return {false, 0};
  float top = origin.y.value;
  size_t start = 0;
  for (const WrappedLine& line : text.lines) {
    float bottom = top + static_cast<float>(visual_lines(line)) * text.line_height.value;
    if (!total_order_less(bottom, y)) {
      size_t row = row_at(y - top, text.line_height);
      // A point on the paragraph's bottom edge is at the top of the next one.
      if (row < visual_lines(line)) {
        PositionIndex found = index_in_paragraph(*line.layout, position.x.value - origin.x.value, row);
        found.index += start;
        return found;
      }
    }
    top = bottom;
    // The extra one is the newline between paragraphs, which belongs to neither: in "ab\ncd" the
    // second starts at byte 3.
    start += line.text.view().size() + 1;
  }
  return {false, text.lines.empty() ? 0 : text.text_len};
}

std::optional<Point<Pixels>> position_in_paragraph(const WrappedLineLayout& paragraph, size_t index,
                                                   Pixels line_height) {
  const LineLayout& layout = *paragraph.unwrapped_layout;
  if (index > layout.len) return std::nullopt;
  size_t row = 0;
  size_t row_start = 0;
  for (; row < paragraph.wrap_boundaries.size(); ++row) {
    size_t end = boundary_glyph(layout, paragraph.wrap_boundaries[row]).index;
    // A byte at a wrap boundary stays at the end of the earlier row. In the same "aaa bbbbb", byte
    // 4 gives x 24 on row 0, and byte 5 gives 30 - 24 = 6 on row 1.
    if (end >= index) break;
    row_start = end;
  }
  float x = x_at_or_after(layout, index) - x_at_or_after(layout, row_start);
  return Point<Pixels>{Pixels(x), line_height * static_cast<float>(row)};
}

std::optional<Point<Pixels>> position_for_index(const TextLayout& layout, size_t index) {
  auto state = layout->borrow();
  const TextMeasurement& text = checked(*state, true);
  size_t start = 0;
  float top = text.bounds.origin.y.value;
  for (const WrappedLine& line : text.lines) {
    size_t len = line.text.view().size();
    if (start + len >= index) {
      // The subtraction cannot go below zero: passing the previous paragraph means the index lies
      // beyond its end and newline.
      std::optional<Point<Pixels>> at = position_in_paragraph(*line.layout, index - start, text.line_height);
      if (!at) return std::nullopt;
      return Point<Pixels>{text.bounds.origin.x + at->x, Pixels(top) + at->y};
    }
    start += len + 1;
    top += static_cast<float>(visual_lines(line)) * text.line_height.value;
  }
  // The index is past the end of the last paragraph.
  return std::nullopt;
}

size_t text_len(const TextLayout& layout) {
  auto state = layout->borrow();
  if (!*state) base::fatal("a text's length was asked before it was measured");
  // Counts the text as laid out, so a truncated text gives the length with its ellipsis.
  return (*state)->text_len;
}

std::vector<std::shared_ptr<const WrappedLineLayout>> line_layouts(const TextLayout& layout) {
  auto state = layout->borrow();
  const TextMeasurement& text = checked(*state, false);
  std::vector<std::shared_ptr<const WrappedLineLayout>> layouts;
  layouts.reserve(text.lines.size());
  // Copies the shared pointers, so the layouts stay valid after the borrow ends and the cell is
  // measured anew.
  for (const WrappedLine& line : text.lines) layouts.push_back(line.layout);
  return layouts;
}

}  // namespace brix
