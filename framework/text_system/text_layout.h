#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "base/borrow_cell.h"
#include "framework/geometry/geometry.h"
#include "framework/text_system/line.h"

namespace brix {

// What the last measure of a text found, and where prepaint placed it.
struct TextMeasurement {
  bool wrapped = false;
  Pixels wrap_width;  // when wrapped
  bool truncated = false;
  Pixels truncation_width;  // when truncated
  size_t text_len = 0;      // bytes of the text shaped, after any truncation
  WrappedLines lines;       // one per paragraph
  std::optional<Size<Pixels>> size;
  bool prepainted = false;
  Bounds<Pixels> bounds;
  Pixels line_height;
};

// A text's layout: none until it is first measured.
using TextLayoutState = std::optional<TextMeasurement>;

// The layout cell a text element shares with its measure function and with later queries.
using TextLayout = std::shared_ptr<base::BorrowCell<TextLayoutState>>;

inline TextLayout new_text_layout() { return std::make_shared<base::BorrowCell<TextLayoutState>>(); }

}  // namespace brix
