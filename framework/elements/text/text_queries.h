#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/text_system/line_layout_cache.h"
#include "framework/text_system/text_layout.h"

namespace brix {

// The byte a point falls on: over a glyph, or else the nearest byte where a caret would go.
struct PositionIndex {
  bool over_glyph = false;
  size_t index = 0;
  friend bool operator==(const PositionIndex&, const PositionIndex&) = default;
};

// Queries of a measured and prepainted text, in window coordinates. Byte indices count the
// shaped text's UTF-8 bytes, one for each line feed between paragraphs; the alignment of the
// lines is not taken into account. Asking before the text was measured, or before it was
// prepainted, is a caller's fault and stops the program.
PositionIndex index_for_position(const TextLayout& layout, Point<Pixels> position);
// Where the byte's caret goes: the top left of its place on its visual line; an index at a
// wrap ends the visual line before it. None past the text.
std::optional<Point<Pixels>> position_for_index(const TextLayout& layout, size_t index);
// The byte length of the shaped text; answers once measured.
size_t text_len(const TextLayout& layout);
// Each paragraph's layout; answers once measured.
std::vector<std::shared_ptr<const WrappedLineLayout>> line_layouts(const TextLayout& layout);

// Where byte `index` of one paragraph goes, from the paragraph's top left; none past its end.
std::optional<Point<Pixels>> position_in_paragraph(const WrappedLineLayout& layout, size_t index, Pixels line_height);

}  // namespace brix
